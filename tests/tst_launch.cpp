#include "installationsettings.h"
#include "levelcodefile.h"
#include "testsupport.h"
#include "widget.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QString warning1 = QStringLiteral(
    "Error1 | Vantrel installation not found. | warning icon | OK (default) | no parent");
const QString warning2 = QStringLiteral(
    "Error2 | Vantrel installation not found. | warning icon | OK (default) | no parent");

QString notStarted(const QString &program, const QString &reason)
{
    return QStringLiteral("DOSBox Not Started | DOSBox could not be started from %1.\n\n%2 | "
                          "warning icon | OK (default) | no parent")
        .arg(program, reason);
}

// How the stand-in emulator is found where the launcher looks for it.
enum class Emulator
{
    Runs,
    Missing, // the folder is there, the program not
    NotExecutable,
    FolderMissing
};

// While it lives, files cannot grow past the given size: writes past it fail with EFBIG, as
// they do on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous {};
    void (*previousHandler)(int) = SIG_DFL;
};

// While it lives, the test acts as a player without privileges (where it runs as root), so
// that permissions apply to the launcher's file accesses.
class AsPlayer
{
public:
    AsPlayer()
    {
        if (geteuid() == 0)
            active = setegid(65534) == 0 && seteuid(65534) == 0;
    }
    ~AsPlayer()
    {
        if (active && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot return to root");
    }
    AsPlayer(const AsPlayer &) = delete;
    AsPlayer &operator=(const AsPlayer &) = delete;

private:
    bool active = false;
};

// A game installation in a folder that anybody may use, which is the launcher's current
// directory while it lives: the level-code file, the installer's settings (the player's
// settings file) and a stand-in emulator that notes how it was started.
class Game
{
public:
    Game()
        : folder(QFileInfo(openFolder(root)).canonicalFilePath())
    {
        QFile::setPermissions(root.path(), QFile::Permissions(0x7755));
        previous = QDir::currentPath();
        if (folder.isEmpty() || !QDir::setCurrent(folder))
            qFatal("cannot work in a temporary folder");
        const QString settings = folder + QLatin1String("/settings");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(
            QSettings::NativeFormat, QSettings::SystemScope, folder + QLatin1String("/system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings));
        qputenv("LAUNCH_RECORD", QFile::encodeName(record()));
        QDir().mkpath(settingsFile().section(QLatin1Char('/'), 0, -2));
    }
    ~Game() { QDir::setCurrent(previous); }
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;

    // Replaces <T> by the game's folder.
    QString expand(QString text) const { return text.replace(QLatin1String("<T>"), folder); }

    QString settingsFile() const
    {
        return folder + QLatin1String("/settings/Pellucor/TORVANIQ.conf");
    }
    bool writeSettings(const QByteArray &body) const
    {
        return writeBytes(
            settingsFile(), "[General]\n" + QFile::encodeName(expand(QString::fromUtf8(body))));
    }
    QString levelCodeFile() const { return folder + QLatin1Char('/') + levelCodeFileName; }
    QString record() const { return folder + QLatin1String("/launch-record"); }

    bool placeEmulator(const QString &program, Emulator emulator) const
    {
        // The program's name holds the backslash; its folder is the part before it.
        if (emulator == Emulator::FolderMissing)
            return true;
        const QString folder = program.contains(QLatin1Char('\\'))
            ? program.section(QLatin1Char('\\'), 0, -2)
            : QFileInfo(program).path();
        if (!QDir().mkpath(folder))
            return false;
        return emulator == Emulator::Missing
            || (placeStandInEmulator(program)
                && QFile::setPermissions(program,
                    emulator == Emulator::Runs ? QFile::Permissions(0x7755)
                                               : QFile::Permissions(0x6644)));
    }

    // The recorded start: the working directory and the arguments; empty where none was.
    QStringList startedAs() const
    {
        const QByteArray recorded = readBytes(record());
        return recorded.isEmpty() ? QStringList()
                                  : QString::fromUtf8(recorded).split(QLatin1Char('\n'));
    }

    QTemporaryDir root;
    QString folder;

private:
    QString previous;
};

QStringList expectedStart(const QString &workingDirectory, const QString &game)
{
    return QStringList { workingDirectory } + dosboxArguments(game) + QStringList { QString() };
}

// Types the code into the window's entry and clicks "Launch Game", answering every box.
QStringList clickLaunch(Widget *window, const QString &code, const QString &answer = {})
{
    auto *edit = window->findChild<QLineEdit *>();
    auto *button = window->findChild<QPushButton *>();
    if (!edit || !button)
        return { QStringLiteral("no entry or button") };
    edit->setText(code);
    ModalBoxWatcher watcher(answer);
    QTest::mouseClick(button, Qt::LeftButton);
    return watcher.boxes;
}

} // namespace

Q_DECLARE_METATYPE(Emulator)

class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void commandLine_data();
    void commandLine();
    void launch_data();
    void launch();
    void settingsFileThatIsNoFile();
    void codeNotStored_data();
    void codeNotStored();
};

void TestLaunch::initTestCase()
{
    // As a player, the test has no group of root's.
    if (geteuid() == 0)
        QCOMPARE(setgroups(0, nullptr), 0);
}

void TestLaunch::commandLine_data()
{
    QTest::addColumn<QString>("dosboxFolder");
    QTest::addColumn<QString>("gamePath");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");

    const QString exit = QStringLiteral("-c \"exit\"");
    const QString conf = QStringLiteral("-conf");
    const QString noConsole = QStringLiteral("-noconsole");
    QTest::newRow("windows folders")
        << QStringLiteral("C:\\Program Files (x86)\\DOSBox-0.74")
        << QStringLiteral("C:\\Games\\Zelkor")
        << QStringLiteral("C:\\Program Files (x86)\\DOSBox-0.74\\DOSBox.exe")
        << QStringList { conf, QStringLiteral("C:\\Games\\Zelkor\\dosbox_zelkor.conf"), conf,
               QStringLiteral("C:\\Games\\Zelkor\\dosbox_zelkor_vorrisk.conf"), noConsole, exit };
    QTest::newRow("ending in a backslash: doubled")
        << QStringLiteral("D:\\") << QStringLiteral("E:\\game\\")
        << QStringLiteral("D:\\\\DOSBox.exe")
        << QStringList { conf, QStringLiteral("E:\\game\\\\dosbox_zelkor.conf"), conf,
               QStringLiteral("E:\\game\\\\dosbox_zelkor_vorrisk.conf"), noConsole, exit };
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("\\DOSBox.exe")
                           << QStringList { conf, QStringLiteral("\\dosbox_zelkor.conf"), conf,
                                  QStringLiteral("\\dosbox_zelkor_vorrisk.conf"), noConsole, exit };
    QTest::newRow("blanks and quotes kept")
        << QStringLiteral(" a \"b\" ") << QStringLiteral("/x y")
        << QStringLiteral(" a \"b\" \\DOSBox.exe")
        << QStringList { conf, QStringLiteral("/x y\\dosbox_zelkor.conf"), conf,
               QStringLiteral("/x y\\dosbox_zelkor_vorrisk.conf"), noConsole, exit };
}

void TestLaunch::commandLine()
{
    QFETCH(QString, dosboxFolder);
    QFETCH(QString, gamePath);
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);

    QCOMPARE(dosboxProgram(dosboxFolder), program);
    QCOMPARE(dosboxArguments(gamePath), arguments);
}

namespace {

// A row of the launch table: the installer's settings (<T> is the game's folder), what the
// player sees, and where the stand-in emulator is; started when no box is expected.
void addLaunchRow(const char *name, const QByteArray &settings, const QStringList &boxes = {},
    Emulator emulator = Emulator::Runs,
    const QString &program = QStringLiteral("<T>/dosbox\\DOSBox.exe"),
    const QString &game = QStringLiteral("<T>/game"))
{
    QTest::newRow(name) << settings << boxes << emulator << program << game;
}

} // namespace

void TestLaunch::launch_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("game");

    const QByteArray both("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n");
    const QString program = QStringLiteral("<T>/dosbox\\DOSBox.exe");
    addLaunchRow("both recorded", both);
    addLaunchRow("marker in capitals", "DOSBOXFOLDER=NIE MA\nPATH=<T>/game\n", { warning1 });
    addLaunchRow("nothing recorded", "", { warning1 });
    addLaunchRow("game path missing", "DOSBOXFOLDER=<T>/dosbox\n", { warning2 });
    addLaunchRow(
        "game path holds the marker", "DOSBOXFOLDER=<T>/dosbox\nPATH=Nie Ma\n", { warning2 });
    addLaunchRow("marker with more text is a value", "DOSBOXFOLDER=<T>/nie ma\nPATH=<T>/game\n", {},
        Emulator::Runs, QStringLiteral("<T>/nie ma\\DOSBox.exe"));
    addLaunchRow("folders ending in a backslash",
        "DOSBOXFOLDER=<T>/dosbox\\\\\nPATH=<T>/game\\\\\n", {}, Emulator::Runs,
        QStringLiteral("<T>/dosbox\\\\DOSBox.exe"), QStringLiteral("<T>/game\\"));
    addLaunchRow("folders with blanks", "DOSBOXFOLDER=<T>/DOS Box\nPATH=<T>/My Games/Zel kor\n", {},
        Emulator::Runs, QStringLiteral("<T>/DOS Box\\DOSBox.exe"),
        QStringLiteral("<T>/My Games/Zel kor"));
    addLaunchRow("shell metacharacters",
        "DOSBOXFOLDER=\"<T>/emu;$(touch pwned)`touch pwned`&|\"\n"
        "PATH=\"<T>/game \\\"$(touch pwned)\\\" ; 'rm' > x\"\n",
        {}, Emulator::Runs, QStringLiteral("<T>/emu;$(touch pwned)`touch pwned`&|\\DOSBox.exe"),
        QStringLiteral("<T>/game \"$(touch pwned)\" ; 'rm' > x"));
    // Unquoted, a comma makes a list of the value; quoted, it is one folder.
    addLaunchRow("folder with an unquoted comma is no folder",
        "DOSBOXFOLDER=<T>/dos, box\nPATH=<T>/game\n", { warning1 });
    addLaunchRow("game path with an unquoted comma is no folder",
        "DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game, deluxe\n", { warning2 });
    addLaunchRow("quoted comma, semicolon and quotes",
        "DOSBOXFOLDER=\"<T>/dos, box; \\\"1\\\"\"\nPATH=\"<T>/game, deluxe\"\n", {}, Emulator::Runs,
        QStringLiteral("<T>/dos, box; \"1\"\\DOSBox.exe"), QStringLiteral("<T>/game, deluxe"));
    // A zero character would end the program's path early: the launcher would run <T>/evil.
    addLaunchRow("folder with a zero character is no folder",
        "DOSBOXFOLDER=<T>/evil\\0\nPATH=<T>/game\n", { warning1 }, Emulator::Runs,
        QStringLiteral("<T>/evil"));

    addLaunchRow("no DOSBox.exe in the folder", both,
        { notStarted(program, QStringLiteral("There is no such file.")) }, Emulator::Missing);
    addLaunchRow("DOSBox.exe not executable", both,
        { notStarted(program, QStringLiteral("The file is not a program that can be run.")) },
        Emulator::NotExecutable);
    addLaunchRow("emulator folder does not exist", both,
        { notStarted(program, QStringLiteral("The folder <T>/dosbox does not exist.")) },
        Emulator::FolderMissing);
    // An empty folder makes the program \DOSBox.exe: on Windows the root of the current drive,
    // here a file of that name in the launcher's folder. It is not looked up on the search path.
    addLaunchRow("empty emulator folder", "DOSBOXFOLDER=\nPATH=<T>/game\n",
        { notStarted(
            QStringLiteral("<T>/\\DOSBox.exe"), QStringLiteral("There is no such file.")) },
        Emulator::Runs, QStringLiteral("<T>/bin/\\DOSBox.exe"));
}

void TestLaunch::launch()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, boxes);
    QFETCH(Emulator, emulator);
    QFETCH(QString, program);
    QFETCH(QString, game);

    Game installation;
    program = installation.expand(program);
    game = installation.expand(game);
    for (QString &box : boxes)
        box = installation.expand(box);
    QVERIFY(installation.writeSettings(settings));
    QVERIFY(writeBytes(installation.levelCodeFile(), "[autoexec]\nzelkor 12\n"));
    QVERIFY(installation.placeEmulator(program, emulator));
    const QByteArray searchPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(installation.folder + QLatin1String("/bin:")) + searchPath);

    Widget window;
    QVERIFY(showWindow(&window));
    const QStringList seen = clickLaunch(&window, QStringLiteral("NEW 1"));
    qputenv("PATH", searchPath);
    QCOMPARE(seen, boxes);
    QVERIFY(!window.isVisible());
    QCOMPARE(readBytes(installation.levelCodeFile()), QByteArray("[autoexec]\nzelkor NEW 1\n"));

    if (boxes.isEmpty()) {
        QTRY_VERIFY(QFileInfo::exists(installation.record()));
        QCOMPARE(installation.startedAs(),
            expectedStart(program.section(QLatin1Char('\\'), 0, -2), game));
    } else {
        QTest::qWait(300);
        QCOMPARE(installation.startedAs(), QStringList());
    }
    QDirIterator files(installation.folder, { QStringLiteral("pwned"), QStringLiteral("x") },
        QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), "a settings value was run by a shell");
}

// A settings file that is a FIFO would hold up the read for good: it counts as no settings.
void TestLaunch::settingsFileThatIsNoFile()
{
    Game installation;
    QCOMPARE(mkfifo(QFile::encodeName(installation.settingsFile()).constData(), 0666), 0);
    QVERIFY(writeBytes(installation.levelCodeFile(), "zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(clickLaunch(&window, QStringLiteral("77")), QStringList { warning1 });
    QVERIFY(!window.isVisible());
}

namespace {

// What stands in the level-code file's place for the player.
enum class Place
{
    Writable,
    ReadOnly,
    ReadOnlyInLockedFolder, // the file read-only, and the folder takes no new file
    Missing,
    Fifo,
    HeldLock, // another program holds the file locked
    SizeLimit // writing fails as on a full disk
};

} // namespace

Q_DECLARE_METATYPE(Place)

void TestLaunch::codeNotStored_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    // Why the warning says the code was not stored; none expected where empty.
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("answer");

    const QByteArray plain("[autoexec]\nzelkor 12\n");
    const QString code = QStringLiteral("NEW 1");
    const QString cancel = QStringLiteral("Cancel");
    const QString denied
        = QStringLiteral("You are not allowed to change the file (permission denied).");
    const QString noLine = QStringLiteral("The file has no zelkor line to hold the code.");
    QTest::newRow("read-only file, new code")
        << Place::ReadOnly << plain << code << denied << cancel;
    QTest::newRow("read-only file, same code")
        << Place::ReadOnly << plain << QStringLiteral("12") << QString() << cancel;
    QTest::newRow("read-only file in a folder that takes no new file")
        << Place::ReadOnlyInLockedFolder << plain << code << denied << cancel;
    QTest::newRow("missing file, made empty")
        << Place::Missing << QByteArray() << code << noLine << cancel;
    QTest::newRow("no level-code line")
        << Place::Writable << QByteArray("[autoexec]\nmount c .\n") << code << noLine << cancel;
    QTest::newRow("fifo") << Place::Fifo << QByteArray() << code
                          << QStringLiteral("It is not a regular file.") << cancel;
    QTest::newRow("held locked by another program")
        << Place::HeldLock << plain << code
        << QStringLiteral("The file is in use by another program.") << cancel;
    QTest::newRow("read-only file, launched anyway")
        << Place::ReadOnly << plain << code << denied << QStringLiteral("Launch Anyway");
    QTest::newRow("disk full, launched anyway")
        << Place::SizeLimit << levelCodeFile(120) << code << QStringLiteral("The disk is full.")
        << QStringLiteral("Launch Anyway");
}

// The player is told when the game would not get the typed code, and chooses: Cancel (the
// default) keeps the window with the code and starts nothing; Launch Anyway starts the game.
void TestLaunch::codeNotStored()
{
    QFETCH(Place, place);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    QFETCH(QString, answer);

    Game installation;
    QVERIFY(installation.writeSettings("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n"));
    QVERIFY(installation.placeEmulator(
        installation.expand(QStringLiteral("<T>/dosbox\\DOSBox.exe")), Emulator::Runs));
    const QString file = installation.levelCodeFile();
    if (place == Place::Fifo)
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0666), 0);
    else if (place != Place::Missing)
        QVERIFY(writeBytes(file, content));
    if (place == Place::ReadOnly || place == Place::ReadOnlyInLockedFolder)
        QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x4444)));
    else if (place != Place::Missing && place != Place::Fifo)
        QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6666)));
    if (place == Place::ReadOnlyInLockedFolder)
        QVERIFY(QFile::setPermissions(installation.folder, QFile::Permissions(0x7755)));
    QProcess holder;
    if (place == Place::HeldLock) {
        holder.start(
            QStringLiteral(LEVELCODETOOL), { QStringLiteral("lock"), QStringLiteral("60") });
        QVERIFY(holder.waitForReadyRead(10000));
    }

    Widget window;
    QVERIFY(showWindow(&window));
    // The window goes on being served while the launcher waits for the file.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    QStringList seen;
    {
        AsPlayer player;
        std::unique_ptr<FileSizeLimit> limit;
        if (place == Place::SizeLimit)
            limit = std::make_unique<FileSizeLimit>(1000);
        seen = clickLaunch(&window, code, answer);
    }
    holder.kill();
    holder.waitForFinished();

    if (reason.isEmpty()) {
        QCOMPARE(seen, QStringList());
    } else {
        const QString text = QStringLiteral("The level code could not be saved in %1.\n\n%2\n\n"
                                            "The game will start with the code that the file "
                                            "holds now.")
                                 .arg(file, reason);
        QCOMPARE(seen,
            QStringList { QStringLiteral("Level Code Not Saved | %1 | warning icon | Cancel "
                                         "(default) (Esc), Launch Anyway | parent")
                              .arg(text) });
    }
    if (place == Place::HeldLock)
        QVERIFY2(ticks >= 20, qPrintable(QStringLiteral("%1 ticks while waiting").arg(ticks)));
    if (place == Place::Missing)
        QCOMPARE(readBytes(file), QByteArray());
    if (place == Place::ReadOnly || place == Place::HeldLock || place == Place::SizeLimit)
        QCOMPARE(readBytes(file), content);

    const bool started = reason.isEmpty() || answer == QLatin1String("Launch Anyway");
    if (started) {
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(QFileInfo::exists(installation.record()));
    } else {
        QVERIFY(window.isVisible());
        QCOMPARE(window.findChild<QLineEdit *>()->text(), code);
        QTest::qWait(300);
        QCOMPARE(installation.startedAs(), QStringList());
    }
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
