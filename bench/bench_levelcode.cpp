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

#include <cstdio>
#include <map>
#include <string>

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
        writeCodeToFile(code);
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
        benchmark::DoNotOptimize(loadCodeFromFile());
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * data.size());
}

// A real level-code file: about 120 lines, 4 KiB. Its rewrite takes a few hundred microseconds,
// most of them waiting for the disk, so it is measured many times and compared by medians.
constexpr int realSize = 120;
constexpr int realSizeRepetitions = 15;
constexpr int sizes[] = { realSize, 1000, 10000, 100000, 1000000 };

void sizesOf(benchmark::internal::Benchmark *benchmark)
{
    for (int lines : sizes) {
        if (lines != realSize)
            benchmark->Arg(lines);
    }
    benchmark->Complexity(benchmark::oN);
}

void realSizeOf(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(realSize)->Repetitions(realSizeRepetitions)->DisplayAggregatesOnly(true);
}

BENCHMARK(BM_SafeCopy)->Apply(realSizeOf);
BENCHMARK(BM_Rewrite)->Apply(realSizeOf);
BENCHMARK(BM_RewriteUnicode)->Apply(realSizeOf);
BENCHMARK(BM_Read)->Apply(realSizeOf);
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

        const auto small = seconds.find("BM_Rewrite/" + std::to_string(realSize));
        const auto smallCopy = seconds.find("BM_SafeCopy/" + std::to_string(realSize));
        if (small != seconds.end() && smallCopy != seconds.end()) {
            std::printf("\nrewrite of a real-size file (%d lines) / safe copy, medians of %d: "
                        "%.3fx (goal: at most 1.1x)\n",
                realSize, realSizeRepetitions, small->second / smallCopy->second);
        }
        const auto tenth = seconds.find("BM_Rewrite/100000");
        const auto million = seconds.find("BM_Rewrite/1000000");
        if (tenth != seconds.end() && million != seconds.end()) {
            std::printf("rewrite time per line, 1,000,000 / 100,000 lines: %.3fx (goal: at most "
                        "1.5x)\n",
                (million->second / 1000000) / (tenth->second / 100000));
        }
    }

private:
    std::map<std::string, double> seconds;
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
