#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#ifdef Q_OS_UNIX
#    include <unistd.h>
#endif

// Small helpers shared by the tests: fixture files, whole-file reads and writes, and a
// temporary folder that is the current directory while it lives.
namespace TestSupport {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

inline QByteArray fixture(const QString &name)
{
    const QString path = QStringLiteral(FIXTURE_DIR "/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

// The names in a folder, hidden ones too.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A level-code file of the given number of lines, indented, with runs of blanks and CRLF, and
// the level-code line in the middle: 120 lines are a real file's size (about 3 KiB).
inline QByteArray levelCodeFile(int lines)
{
    QByteArray data;
    for (int i = 0; i < lines; ++i)
        data += i == lines / 2 ? QByteArray("  zelkor   12\r\n")
                               : "  cycles" + QByteArray::number(i) + "  =  max\r\n";
    return data;
}

// What a store of code makes of levelCodeFile(lines), written out line by line: every line
// simplified and ended by a line feed, the level-code line holding code.
inline QByteArray levelCodeFileWith(int lines, const QByteArray &code)
{
    QByteArray data;
    for (int i = 0; i < lines; ++i)
        data += i == lines / 2 ? "zelkor " + code + '\n'
                               : "cycles" + QByteArray::number(i) + " = max\n";
    return data;
}

// A stand-in for the emulator: it notes its working directory and arguments, one a line, in
// the file that LAUNCH_RECORD names.
inline bool placeStandInEmulator(const QString &path)
{
    static const QByteArray script
        = "#!/bin/sh\n"
          "{ pwd -P; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; }"
          " > \"$LAUNCH_RECORD.part\"\n"
          "mv \"$LAUNCH_RECORD.part\" \"$LAUNCH_RECORD\"\n";
    return QDir().mkpath(QFileInfo(path).path()) && writeBytes(path, script)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Shows the window and waits until it is on screen.
inline bool showWindow(QWidget *window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

class WorkingDirectory
{
public:
    WorkingDirectory()
        : previous(QDir::currentPath())
    {
        if (!dir.isValid() || !QDir::setCurrent(dir.path()))
            qFatal("cannot work in a temporary folder: %s", qPrintable(dir.errorString()));
    }
    ~WorkingDirectory() { QDir::setCurrent(previous); }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    QString previous;
};

// How a run of the level-code tool (tests/levelcodetool.cpp) went.
struct ToolRun
{
    QString skipped; // why it could not be run as asked
    bool finished = false; // ended by itself in time; a hang does not
    bool crashed = false;
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;

    bool succeeded() const { return finished && !crashed && exitCode == 0; }
};

enum class RunAs
{
    Caller,
    Unprivileged
};

// The folder of this test process's own that the programs it runs are copied into: every user
// may enter it, whatever the build's folder allows, and no test running beside this one, of this
// build or another, replaces a copy under it. Removed when the process ends.
inline QString programFolder()
{
    static QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("launcher-programs-XXXXXX")));
    static const bool open = folder.isValid()
        && QFile::setPermissions(folder.path(),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return open ? folder.path() : QString();
}

// The command that runs program behind wrapper (a resource limit, say), as a user without
// privileges if asked and the tests run as root, so that permissions apply; empty, with the
// reason in *skipped, where it cannot be run as asked, or in *error. The program is run from a
// copy in programFolder().
inline QStringList programCommand(const QString &program, const QStringList &arguments, RunAs runAs,
    const QStringList &wrapper, QString *skipped, QByteArray *error)
{
    QStringList command = wrapper;
#ifdef Q_OS_UNIX
    if (runAs == RunAs::Unprivileged && geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty()) {
            *skipped = QStringLiteral("setpriv is not installed: cannot drop root to check "
                                      "permissions");
            return {};
        }
        command << setpriv << QStringLiteral("--reuid=65534") << QStringLiteral("--regid=65534")
                << QStringLiteral("--clear-groups");
    }
#else
    Q_UNUSED(runAs)
    Q_UNUSED(skipped)
#endif
    const QString copy = QDir(programFolder()).filePath(QFileInfo(program).fileName());
    if (programFolder().isEmpty() || (!QFileInfo::exists(copy) && !QFile::copy(program, copy))) {
        *error = "cannot copy " + QFile::encodeName(program) + " to " + QFile::encodeName(copy);
        return {};
    }
    return command << copy << arguments;
}

inline QStringList levelCodeToolCommand(const QStringList &arguments, RunAs runAs,
    const QStringList &wrapper, QString *skipped, QByteArray *error)
{
    return programCommand(QStringLiteral(LEVELCODETOOL), arguments, runAs, wrapper, skipped, error);
}

// Runs program in folder, as programCommand() says; on Windows, nativeArguments, where given,
// stands for the arguments: the command line's tail as Windows passes it on, unsplit.
inline ToolRun runProgram(const QString &program, const QString &folder,
    const QStringList &arguments, RunAs runAs = RunAs::Caller, const QStringList &wrapper = {},
    const QString &nativeArguments = QString())
{
    ToolRun run;
#ifdef Q_OS_WIN
    const QStringList given = nativeArguments.isNull() ? arguments : QStringList();
#else
    const QStringList &given = arguments;
#endif
    QStringList command = programCommand(program, given, runAs, wrapper, &run.skipped, &run.errors);
    if (command.isEmpty())
        return run;

    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProgram(command.takeFirst());
    process.setArguments(command);
#ifdef Q_OS_WIN
    if (!nativeArguments.isNull())
        process.setNativeArguments(nativeArguments);
#else
    Q_UNUSED(nativeArguments)
#endif
    process.start();
    run.finished = process.waitForFinished(120000);
    if (!run.finished)
        process.kill();
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// Runs the level-code tool in folder; see programCommand().
inline ToolRun runLevelCodeTool(const QString &folder, const QStringList &arguments,
    RunAs runAs = RunAs::Caller, const QStringList &wrapper = {})
{
    return runProgram(QStringLiteral(LEVELCODETOOL), folder, arguments, runAs, wrapper);
}

// A folder that anybody may write to, inside root, which only its owner may list.
inline QString openFolder(const QTemporaryDir &root)
{
    const QString folder = root.filePath(QStringLiteral("game"));
    QDir().mkdir(folder);
    QFile::setPermissions(root.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QFile::setPermissions(folder, QFile::Permissions(0x7777));
    return folder;
}

// While it lives, the application's font, which windows and boxes take, is sized as a screen of
// the given DPI sizes it: a point is dpi / 72 pixels.
class FontAtDpi
{
public:
    explicit FontAtDpi(int dpi)
        : previous(QApplication::font())
        , pixels(qRound((previous.pointSizeF() > 0 ? previous.pointSizeF() : 9.0) * dpi / 72.0))
    {
        QFont font = previous;
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~FontAtDpi() { QApplication::setFont(previous); }
    FontAtDpi(const FontAtDpi &) = delete;
    FontAtDpi &operator=(const FontAtDpi &) = delete;

    int pixelSize() const { return pixels; }

private:
    const QFont previous;
    const int pixels;
};

// Answers every modal message box that comes up while it lives, with the button of the given
// text where the box has one, else OK, else as Esc does; and notes what each showed, so that a
// box the test did not expect is seen rather than left waiting for a click.
class ModalBoxWatcher : public QObject
{
public:
    explicit ModalBoxWatcher(const QString &answer = QString())
        : answer(answer)
    {
        connect(&timer, &QTimer::timeout, this, &ModalBoxWatcher::check);
        timer.start(20);
    }

    // Each box as "title | text | icon | buttons | parent", and "| rich text" where its text
    // is not shown as plain text.
    QStringList boxes;

private:
    void check()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QStringList buttons;
        QAbstractButton *chosen = nullptr;
        for (QAbstractButton *button : box->buttons()) {
            QString text = button->text().remove(QLatin1Char('&'));
            if (button == box->defaultButton())
                text += QLatin1String(" (default)");
            if (button == box->escapeButton())
                text += QLatin1String(" (Esc)");
            buttons << text;
            if (button->text().remove(QLatin1Char('&')) == answer
                || (answer.isEmpty() && button == box->button(QMessageBox::Ok))) {
                chosen = button;
            }
        }
        buttons.sort();
        QStringList seen { box->windowTitle(), box->text() };
        seen << (box->icon() == QMessageBox::Warning ? QStringLiteral("warning icon")
                                                     : QStringLiteral("other icon"));
        seen << buttons.join(QLatin1String(", "));
        seen << (box->parentWidget() ? QStringLiteral("parent") : QStringLiteral("no parent"));
        if (box->textFormat() != Qt::PlainText)
            seen << QStringLiteral("rich text");
        // The box's text as its label shows it.
        QLabel *label = nullptr;
        for (QLabel *candidate : box->findChildren<QLabel *>()) {
            if (candidate->text() == box->text())
                label = candidate;
        }
        if (!label) {
            seen << QStringLiteral("no label shows the text");
        } else {
            if (!shownWhole(label))
                seen << QStringLiteral("text cut");
            // A path stands on a line of its own (opening with a quote mark), whole where the
            // box could hold it: up to three quarters of the screen's width, in a box no wider
            // than QMessageBox grows (as wide as a screen of up to 1024 pixels, else 480 pixels
            // less, up to 1000).
            const int screen = box->screen()->availableGeometry().width();
            const int boxLimit = screen <= 1024 ? screen : qMin(screen - 480, 1000);
            const int room
                = qMin(screen * 3 / 4, label->contentsRect().width() + boxLimit - box->width());
            for (const QString &line : box->text().split(QLatin1Char('\n'))) {
                const int width = label->fontMetrics().horizontalAdvance(line);
                if (line.startsWith(QChar(0x201C)) && width <= room
                    && width > label->contentsRect().width()) {
                    seen << QStringLiteral("path wrapped");
                }
            }
        }
        boxes << seen.join(QLatin1String(" | "));
        if (chosen)
            chosen->click();
        else
            box->reject();
    }

    // Whether every line of the label's text is laid out inside the label, as the label lays it
    // out: wrapped at its blanks where the label wraps, else as it stands. Heights are summed
    // in fractions of a pixel, where the label rounds each line: a line cut off is half a line
    // short at least.
    static bool shownWhole(const QLabel *label)
    {
        const QRect area = label->contentsRect().adjusted(
            label->margin(), label->margin(), -label->margin(), -label->margin());
        QTextOption option;
        option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        qreal height = 0;
        for (const QString &paragraph : label->text().split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, label->font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(area.width());
                height += line.height();
                if (line.naturalTextWidth() > area.width()) {
                    layout.endLayout();
                    return false;
                }
            }
            layout.endLayout();
        }
        return height <= area.height() + QFontMetrics(label->font()).height() / 2;
    }

    QString answer;
    QTimer timer;
};

// Notes every text the code under test has translated, in the file LAUNCHER_PLAYER_TEXTS names,
// a line each: its context and its source text, percent-encoded, split by a tab. tst_playertexts
// then looks each up in what lupdate finds in the sources. Translates nothing.
class TextRecorder : public QTranslator
{
public:
    explicit TextRecorder(const QString &path)
        : QTranslator(QCoreApplication::instance())
        , log(path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        log.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Qt may translate from any thread.
        const QMutexLocker locked(&guard);
        if (log.isOpen()) {
            log.write(QByteArray(context).toPercentEncoding() + '\t'
                + QByteArray(sourceText).toPercentEncoding() + '\n');
            log.flush();
        }
        return QString();
    }

    // An empty translator may be passed over.
    bool isEmpty() const override { return false; }

private:
    mutable QMutex guard;
    mutable QFile log;
};

} // namespace TestSupport

// Each suite is one source file: the recorder starts once, with the application.
inline void recordPlayerTexts()
{
    const QString path = qEnvironmentVariable("LAUNCHER_PLAYER_TEXTS");
    if (!path.isEmpty())
        QCoreApplication::installTranslator(new TestSupport::TextRecorder(path));
}
Q_COREAPP_STARTUP_FUNCTION(recordPlayerTexts)

// Runs the level-code tool as the given user (RunAs), skipping the test where it cannot.
#define RUN_TOOL(run, runAs, folder, ...)                                                          \
    const TestSupport::ToolRun run                                                                 \
        = TestSupport::runLevelCodeTool(folder, QStringList __VA_ARGS__, runAs);                   \
    if (!run.skipped.isEmpty())                                                                    \
        QSKIP(qPrintable(run.skipped));                                                            \
    QVERIFY2(run.succeeded(), run.errors.constData())

#endif // TESTSUPPORT_H
