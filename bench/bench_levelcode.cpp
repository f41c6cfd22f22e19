// Rewriting and reading the level-code file against the floor for any rewrite that never leaves
// a half-written file: a safe copy of the same bytes (read all, write through QSaveFile,
// commit). Prints Google Benchmark's table with its complexity fit, then the ratios to the copy
// for every size, the ratio at a real file's size (about 120 lines, 4 KiB), and how the time per
// line grows from 100,000 to 1,000,000 lines.
#include "levelcodefile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// A configuration file of the given number of lines, with indentation, runs of blanks and CRLF
// line ends, and the level-code line in the middle; its values are ASCII, or UTF-8 text with
// characters beyond ASCII.
QByteArray makeLevelCodeFile(int lines, bool unicode = false)
{
    const QByteArray value = unicode ? QByteArray("m\xC3\xA5x") : QByteArray("max");
    QByteArray data;
    data.reserve(lines * 32);
    for (int i = 0; i < lines; ++i) {
        if (i == lines / 2)
            data += "  ZELKOR\t12   AB\r\n";
        else
            data += "  cycles" + QByteArray::number(i) + "  =  " + value + "   "
                + QByteArray::number(i % 97) + "\r\n";
    }
    return data;
}

void writeFile(const QByteArray &data)
{
    QFile file(levelCodeFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        std::abort();
}

void safeCopy()
{
    QFile in(levelCodeFileName);
    if (!in.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray data = in.readAll();
    in.close();
    QSaveFile out(levelCodeFileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        std::abort();
}

void BM_SafeCopy(benchmark::State &state)
{
    const QByteArray data = makeLevelCodeFile(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(data);
        state.ResumeTiming();
        safeCopy();
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}

void rewrite(benchmark::State &state, bool unicode)
{
    const QByteArray data = makeLevelCodeFile(int(state.range(0)), unicode);
    const QString code = QStringLiteral("77");
    for (auto _ : state) {
        state.PauseTiming();
        writeFile(data);
        state.ResumeTiming();
        writeCodeToFile(QStringLiteral("."), code);
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_Rewrite(benchmark::State &state)
{
    rewrite(state, false);
}

void BM_RewriteUnicode(benchmark::State &state)
{
    rewrite(state, true);
}

void BM_Read(benchmark::State &state)
{
    const QByteArray data = makeLevelCodeFile(int(state.range(0)));
    writeFile(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(readCodeInFile(QStringLiteral(".")).code);
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}

// A real level-code file: about 120 lines, 4 KiB. Its rewrite and its safe copy take a few
// hundred microseconds, most of them waiting for the disk, whose pace drifts: so the two run in
// alternation, each timed alone, and are compared by their medians and by the median of the
// ratios within each pair.
constexpr int realSize = 120;
// Up to the largest file a level-code file may be: 35,000 such lines are some 950 KiB, just
// under 1 MiB (45,000 were over it, and were read as no level-code file at all).
constexpr int sizes[] = { 350, 3500, 35000 };

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_RealSizeRewriteAndCopy(benchmark::State &state)
{
    const QByteArray data = makeLevelCodeFile(realSize);
    const QString code = QStringLiteral("77");
    std::vector<double> copies;
    std::vector<double> rewrites;
    std::vector<double> ratios;
    for (auto _ : state) {
        writeFile(data);
        auto start = std::chrono::steady_clock::now();
        safeCopy();
        const std::chrono::duration<double> copy = std::chrono::steady_clock::now() - start;
        writeFile(data);
        start = std::chrono::steady_clock::now();
        writeCodeToFile(QStringLiteral("."), code);
        const std::chrono::duration<double> rewrite = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(copy.count() + rewrite.count());
        copies.push_back(copy.count());
        rewrites.push_back(rewrite.count());
        ratios.push_back(rewrite.count() / copy.count());
    }
    state.counters["copy_us"] = median(copies) * 1e6;
    state.counters["rewrite_us"] = median(rewrites) * 1e6;
    state.counters["ratio"] = median(rewrites) / median(copies);
    state.counters["pair_ratio"] = median(ratios);
}

void sizesOf(benchmark::internal::Benchmark *benchmark)
{
    for (int lines : sizes)
        benchmark->Arg(lines);
    benchmark->Complexity(benchmark::oN);
}

BENCHMARK(BM_RealSizeRewriteAndCopy)->UseManualTime()->MinTime(5);
BENCHMARK(BM_SafeCopy)->Apply(sizesOf);
BENCHMARK(BM_Rewrite)->Apply(sizesOf);
BENCHMARK(BM_RewriteUnicode)->Apply(sizesOf);
BENCHMARK(BM_Read)->Apply(sizesOf);

// Notes each run's time (the median where a benchmark is repeated) beside the usual console
// table, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_None)
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (!run.error_occurred
                && (run.run_type == Run::RT_Iteration ? run.repetitions <= 1
                                                      : run.aggregate_name == "median")) {
                seconds[run.run_name.function_name + "/" + run.run_name.args]
                    = run.GetAdjustedRealTime();
            }
            if (run.run_name.function_name == "BM_RealSizeRewriteAndCopy") {
                realSizeRatio = run.counters.at("ratio");
                realSizePairRatio = run.counters.at("pair_ratio");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\n%10s %16s %24s %16s\n", "lines", "rewrite / copy", "rewrite UTF-8 / copy",
            "read / copy");
        for (int lines : sizes) {
            const std::string size = "/" + std::to_string(lines);
            const auto copy = seconds.find("BM_SafeCopy" + size);
            const auto rewrite = seconds.find("BM_Rewrite" + size);
            const auto unicode = seconds.find("BM_RewriteUnicode" + size);
            const auto read = seconds.find("BM_Read" + size);
            if (copy == seconds.end() || rewrite == seconds.end() || unicode == seconds.end()
                || read == seconds.end())
                continue;
            std::printf("%10d %15.2fx %23.2fx %15.2fx\n", lines, rewrite->second / copy->second,
                unicode->second / copy->second, read->second / copy->second);
        }

        if (realSizeRatio > 0) {
            std::printf("\nrewrite of a real-size file (%d lines) / safe copy: %.3fx, median of "
                        "the ratios within pairs %.3fx (goal: at most 1.1x)\n",
                realSize, realSizeRatio, realSizePairRatio);
        }
        const auto tenth = seconds.find("BM_Rewrite/3500");
        const auto largest = seconds.find("BM_Rewrite/35000");
        if (tenth != seconds.end() && largest != seconds.end()) {
            std::printf("rewrite time per line, 35,000 / 3,500 lines: %.3fx (goal: at most "
                        "1.5x)\n",
                (largest->second / 35000) / (tenth->second / 3500));
        }
    }

private:
    std::map<std::string, double> seconds;
    double realSizeRatio = 0;
    double realSizePairRatio = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir(QDir::current().filePath(QStringLiteral("bench-XXXXXX")));
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
