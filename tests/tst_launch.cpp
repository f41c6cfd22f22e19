#include "dosbox.h"
#include "fileplace.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "testsupport.h"
#include "usedcodes.h"
#include "widget.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <functional>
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

QString quoted(const QString &name)
{
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

// The box that says DOSBox did not start, and, where the code was not stored either, why not.
QString notStarted(const QString &program, const QString &reason,
    const QString &notSavedIn = QString(), const QString &notSavedBecause = QString())
{
    const QString either = notSavedIn.isEmpty()
        ? QString()
        : QStringLiteral("\n\nThe level code could not be saved in\n%1\neither: %2")
              .arg(quoted(notSavedIn), notSavedBecause);
    return QStringLiteral("DOSBox Not Started | DOSBox could not be started from\n%1.\n\n%2%3 | "
                          "warning icon | OK (default) | no parent")
        .arg(quoted(program), reason, either);
}

// What a regular file at path holds; nothing else there is opened.
QByteArray regularFileContent(const QString &path)
{
    return QFileInfo(path).isFile() ? readBytes(path) : QByteArray("(no regular file)");
}

const QString noSuchFile = QStringLiteral("There is no such file.");

// The question where the game can start but the file did not take the code.
QString notSaved(const QString &file, const QString &reason, const QString &codeInFile)
{
    const QString instead = codeInFile.isEmpty()
        ? QStringLiteral("The game will start without a level code from this file.")
        : QStringLiteral("The game will start with the level code %1 that the file holds now.")
              .arg(quoted(codeInFile));
    return QStringLiteral("Level Code Not Saved | The level code could not be saved in\n%1.\n\n"
                          "%2\n\n%3 | warning icon | Cancel (default) (Esc), Launch Anyway | "
                          "parent")
        .arg(quoted(file), reason, instead);
}

// How the stand-in emulator is found where the launcher looks for it.
enum class Emulator
{
    Runs,
    Missing, // the folder is there, the program not
    NotExecutable,
    FolderMissing,
    Fifo // a FIFO stands where the folder should be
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

// A game installation in a folder that anybody may use, which is the launcher's current
// directory while it lives: the game's folder "game" in it, the installer's settings (the
// player's settings file) and a stand-in emulator that notes how it was started.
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
        gameFolder = folder + QLatin1String("/game");
        placeGame(gameFolder);
        QFile::setPermissions(gameFolder, QFile::Permissions(0x7777));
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
    QString levelCodeFile() const { return gameFolder + QLatin1Char('/') + levelCodeFileName; }

    // A game folder at path with both configuration files, and links to them by the names DOSBox
    // is given here: the folder's path, a backslash and the file's name.
    bool placeGame(const QString &path) const
    {
        if (!QDir().mkpath(path)
            || !writeBytes(path + QLatin1String("/dosbox_zelkor.conf"), "[sdl]\n"))
            return false;
        for (const QString &name : { gameConfigFileName, levelCodeFileName }) {
            const QString link = path + QLatin1Char('\\') + name;
            QFile::remove(link);
            if (!QFile::link(path + QLatin1Char('/') + name, link))
                return false;
        }
        return true;
    }
    QString record() const { return folder + QLatin1String("/launch-record"); }
    // The usual installation: the emulator in <T>/dosbox, which runs, and the game in <T>/game.
    bool recordWithEmulator() const
    {
        return writeSettings("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n")
            && placeEmulator(expand(QStringLiteral("<T>/dosbox\\DOSBox.exe")), Emulator::Runs);
    }

    bool placeEmulator(const QString &program, Emulator emulator) const
    {
        // The program's name holds the backslash; its folder is the part before it. Where the
        // folder is missing, the program is there all the same, by the name it has here.
        if (emulator == Emulator::FolderMissing)
            return placeStandInEmulator(program);
        if (emulator == Emulator::Fifo)
            return mkfifo(QFile::encodeName(program.section(QLatin1Char('\\'), 0, -2)).constData(),
                       0666)
                == 0;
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
    QString gameFolder;

private:
    QString previous;
};

// The stand-in's record of a start: its working directory, then DOSBox's arguments, written out
// here rather than taken from the code under test, and the record's last line end.
QStringList expectedStart(const QString &workingDirectory, const QString &game)
{
    return { workingDirectory, QStringLiteral("-conf"),
        game + QLatin1String("\\dosbox_zelkor.conf"), QStringLiteral("-conf"),
        game + QLatin1String("\\dosbox_zelkor_vorrisk.conf"), QStringLiteral("-noconsole"),
        QStringLiteral("-c"), QStringLiteral("exit"), QString() };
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
    void settingsFileThatIsNoSettingsFile_data();
    void settingsFileThatIsNoSettingsFile();
    void namesAreShownAsText_data();
    void namesAreShownAsText();
    void codeNotStored_data();
    void codeNotStored();
    void playersOwnFileTakesTheCode_data();
    void playersOwnFileTakesTheCode();
    void nothingStarts_data();
    void nothingStarts();
    void closeDuringTheLockWait();
    void codeReachesTheGameWhereverStarted_data();
    void codeReachesTheGameWhereverStarted();
    void settingsChangedBeforeTheClick();
    void otherNamesKeepTheirBytes_data();
    void otherNamesKeepTheirBytes();
    void startFolderNameNotUtf8();
    void codeTooLongToShow_data();
    void codeTooLongToShow();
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

    const QString conf = QStringLiteral("-conf");
    const QString noConsole = QStringLiteral("-noconsole");
    // DOSBox's option -c takes the command as the next word.
    const QString exit = QStringLiteral("-c");
    const QString command = QStringLiteral("exit");
    QTest::newRow("windows folders")
        << QStringLiteral("C:\\Program Files (x86)\\DOSBox-0.74")
        << QStringLiteral("C:\\Games\\Zelkor")
        << QStringLiteral("C:\\Program Files (x86)\\DOSBox-0.74\\DOSBox.exe")
        << QStringList { conf, QStringLiteral("C:\\Games\\Zelkor\\dosbox_zelkor.conf"), conf,
               QStringLiteral("C:\\Games\\Zelkor\\dosbox_zelkor_vorrisk.conf"), noConsole, exit,
               command };
    QTest::newRow("ending in a backslash: doubled")
        << QStringLiteral("D:\\") << QStringLiteral("E:\\game\\")
        << QStringLiteral("D:\\\\DOSBox.exe")
        << QStringList { conf, QStringLiteral("E:\\game\\\\dosbox_zelkor.conf"), conf,
               QStringLiteral("E:\\game\\\\dosbox_zelkor_vorrisk.conf"), noConsole, exit, command };
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("\\DOSBox.exe")
                           << QStringList { conf, QStringLiteral("\\dosbox_zelkor.conf"), conf,
                                  QStringLiteral("\\dosbox_zelkor_vorrisk.conf"), noConsole, exit,
                                  command };
    QTest::newRow("blanks and quotes kept")
        << QStringLiteral(" a \"b\" ") << QStringLiteral("/x y")
        << QStringLiteral(" a \"b\" \\DOSBox.exe")
        << QStringList { conf, QStringLiteral("/x y\\dosbox_zelkor.conf"), conf,
               QStringLiteral("/x y\\dosbox_zelkor_vorrisk.conf"), noConsole, exit, command };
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
// The code is stored in the game's folder where one is recorded, else in the launcher's (<T>).
void addLaunchRow(const char *name, const QByteArray &settings, const QStringList &boxes = {},
    Emulator emulator = Emulator::Runs,
    const QString &program = QStringLiteral("<T>/dosbox\\DOSBox.exe"),
    const QString &game = QStringLiteral("<T>/game"), QString folder = QString(),
    const QString &stored = QStringLiteral("<T>/game"))
{
    // The emulator's folder, which it starts in: here the program's name holds the backslash.
    if (folder.isNull())
        folder = program.section(QLatin1Char('\\'), 0, -2);
    QTest::newRow(name) << settings << boxes << emulator << program << game << folder << stored;
}

} // namespace

void TestLaunch::launch_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<Emulator>("emulator");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("game");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("stored");

    const QString here = QStringLiteral("<T>");
    const QByteArray both("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n");
    const QString program = QStringLiteral("<T>/dosbox\\DOSBox.exe");
    addLaunchRow("both recorded", both);
    addLaunchRow("marker in capitals", "DOSBOXFOLDER=NIE MA\nPATH=<T>/game\n", { warning1 });
    addLaunchRow("nothing recorded", "", { warning1 }, Emulator::Runs, program,
        QStringLiteral("<T>/game"), QString(), here);
    addLaunchRow("game path missing", "DOSBOXFOLDER=<T>/dosbox\n", { warning2 }, Emulator::Runs,
        program, QStringLiteral("<T>/game"), QString(), here);
    addLaunchRow("game path holds the marker", "DOSBOXFOLDER=<T>/dosbox\nPATH=Nie Ma\n",
        { warning2 }, Emulator::Runs, program, QStringLiteral("<T>/game"), QString(), here);
    addLaunchRow("marker with more text is a value", "DOSBOXFOLDER=<T>/nie ma\nPATH=<T>/game\n", {},
        Emulator::Runs, QStringLiteral("<T>/nie ma\\DOSBox.exe"));
    addLaunchRow("folders ending in a backslash",
        "DOSBOXFOLDER=<T>/dosbox\\\\\nPATH=<T>/game\\\\\n", {}, Emulator::Runs,
        QStringLiteral("<T>/dosbox\\\\DOSBox.exe"), QStringLiteral("<T>/game\\"), QString(),
        QStringLiteral("<T>/game\\"));
    addLaunchRow("folders with blanks", "DOSBOXFOLDER=<T>/DOS Box\nPATH=<T>/My Games/Zel kor\n", {},
        Emulator::Runs, QStringLiteral("<T>/DOS Box\\DOSBox.exe"),
        QStringLiteral("<T>/My Games/Zel kor"), QString(), QStringLiteral("<T>/My Games/Zel kor"));
    addLaunchRow("shell metacharacters",
        "DOSBOXFOLDER=\"<T>/emu;$(touch pwned)`touch pwned`&|\"\n"
        "PATH=\"<T>/game \\\"$(touch pwned)\\\" ; 'rm' > x\"\n",
        {}, Emulator::Runs, QStringLiteral("<T>/emu;$(touch pwned)`touch pwned`&|\\DOSBox.exe"),
        QStringLiteral("<T>/game \"$(touch pwned)\" ; 'rm' > x"), QString(),
        QStringLiteral("<T>/game \"$(touch pwned)\" ; 'rm' > x"));
    // Unquoted, a comma makes a list of the value; quoted, it is one folder.
    addLaunchRow("folder with an unquoted comma is no folder",
        "DOSBOXFOLDER=<T>/dos, box\nPATH=<T>/game\n", { warning1 });
    addLaunchRow("game path with an unquoted comma is no folder",
        "DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game, deluxe\n", { warning2 }, Emulator::Runs, program,
        QStringLiteral("<T>/game"), QString(), here);
    addLaunchRow("quoted comma, semicolon and quotes",
        "DOSBOXFOLDER=\"<T>/dos, box; \\\"1\\\"\"\nPATH=\"<T>/game, deluxe\"\n", {}, Emulator::Runs,
        QStringLiteral("<T>/dos, box; \"1\"\\DOSBox.exe"), QStringLiteral("<T>/game, deluxe"),
        QString(), QStringLiteral("<T>/game, deluxe"));
    // A zero character would end the program's path early: the launcher would run <T>/evil.
    addLaunchRow("folder with a zero character is no folder",
        "DOSBOXFOLDER=<T>/evil\\0\nPATH=<T>/game\n", { warning1 }, Emulator::Runs,
        QStringLiteral("<T>/evil"));

    addLaunchRow("no DOSBox.exe in the folder", both,
        { notStarted(program, QStringLiteral("There is no such file.")) }, Emulator::Missing);
    addLaunchRow("DOSBox.exe not executable", both,
        { notStarted(program, QStringLiteral("The file is not a program that can be run.")) },
        Emulator::NotExecutable);
    // The emulator starts in its folder or not at all: a file named as the program would be if
    // the folder were not entered is not run.
    addLaunchRow("emulator folder does not exist", both,
        { notStarted(program,
            QStringLiteral("The folder\n%1\ndoes not exist.")
                .arg(quoted(QStringLiteral("<T>/dosbox")))) },
        Emulator::FolderMissing);
    addLaunchRow("emulator folder is a fifo", "DOSBOXFOLDER=<T>/fifo\nPATH=<T>/game\n",
        { notStarted(QStringLiteral("<T>/fifo\\DOSBox.exe"),
            QStringLiteral("%1\nis not a folder.").arg(quoted(QStringLiteral("<T>/fifo")))) },
        Emulator::Fifo, QStringLiteral("<T>/fifo\\DOSBox.exe"));
    // An empty value names no folder: nothing is looked up in the launcher's folder or on the
    // search path.
    addLaunchRow("empty emulator folder", "DOSBOXFOLDER=\nPATH=<T>/game\n", { warning1 },
        Emulator::Runs, QStringLiteral("<T>/bin/\\DOSBox.exe"));
    addLaunchRow("empty game folder", "DOSBOXFOLDER=<T>/dosbox\nPATH=\n", { warning2 },
        Emulator::Runs, program, QStringLiteral("<T>/game"), QString(), here);
    // A relative folder is entered from the launcher's folder, and the program checked there
    // is the one started: one of that name on the search path is not.
    addLaunchRow("relative emulator folder", "DOSBOXFOLDER=.\nPATH=<T>/game\n",
        { notStarted(QStringLiteral("<T>\\DOSBox.exe"), QStringLiteral("There is no such file.")) },
        Emulator::Runs, QStringLiteral("<T>/bin/.\\DOSBox.exe"));
    // A relative folder is taken once, from the launcher's folder: the program is looked for
    // there, not in the folder's namesake inside the emulator's folder.
    addLaunchRow("relative emulator folder with the program", "DOSBOXFOLDER=emu\nPATH=<T>/game\n",
        {}, Emulator::Runs, QStringLiteral("<T>/emu\\DOSBox.exe"), QStringLiteral("<T>/game"),
        QStringLiteral("<T>/emu"));
    // A relative game folder is taken from the emulator's folder, where DOSBox starts: the file
    // it is given is the one that holds the code.
    addLaunchRow("relative game folder", "DOSBOXFOLDER=<T>/dosbox\nPATH=../game\n", {},
        Emulator::Runs, program, QStringLiteral("../game"), QString(), QStringLiteral("<T>/game"));
    addLaunchRow("relative game folder and emulator folder", "DOSBOXFOLDER=emu\nPATH=../game\n", {},
        Emulator::Runs, QStringLiteral("<T>/emu\\DOSBox.exe"), QStringLiteral("../game"),
        QStringLiteral("<T>/emu"), QStringLiteral("<T>/game"));
}

void TestLaunch::launch()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, boxes);
    QFETCH(Emulator, emulator);
    QFETCH(QString, program);
    QFETCH(QString, game);
    QFETCH(QString, folder);
    QFETCH(QString, stored);

    Game installation;
    program = installation.expand(program);
    game = installation.expand(game);
    folder = installation.expand(folder);
    stored = installation.expand(stored) + QLatin1Char('/') + levelCodeFileName;
    for (QString &box : boxes)
        box = installation.expand(box);
    QVERIFY(installation.writeSettings(settings));
    if (stored != installation.levelCodeFile())
        QVERIFY(installation.placeGame(QFileInfo(stored).path()));
    // The launcher's own folder holds a copy of the file, which only a launcher without a
    // recorded game folder takes.
    const QString copy = installation.folder + QLatin1Char('/') + levelCodeFileName;
    for (const QString &file : { installation.levelCodeFile(), stored, copy })
        QVERIFY(writeBytes(file, "[autoexec]\nzelkor 12\n"));
    QVERIFY(installation.placeEmulator(program, emulator));
    const QByteArray searchPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(installation.folder + QLatin1String("/bin:")) + searchPath);

    Widget window;
    QVERIFY(showWindow(&window));
    const QStringList seen = clickLaunch(&window, QStringLiteral("NEW1"));
    qputenv("PATH", searchPath);
    QCOMPARE(seen, boxes);
    QVERIFY(!window.isVisible());
    QCOMPARE(readBytes(stored), QByteArray("[autoexec]\nzelkor NEW1\n"));
    for (const QString &other : { installation.levelCodeFile(), copy }) {
        if (other != stored)
            QCOMPARE(readBytes(other), QByteArray("[autoexec]\nzelkor 12\n"));
    }

    if (boxes.isEmpty()) {
        QTRY_VERIFY(QFileInfo::exists(installation.record()));
        QCOMPARE(installation.startedAs(), expectedStart(folder, game));
    } else {
        QTest::qWait(300);
        QCOMPARE(installation.startedAs(), QStringList());
    }
    QDirIterator files(installation.folder, { QStringLiteral("pwned"), QStringLiteral("x") },
        QDir::Files, QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), "a settings value was run by a shell");
}

void TestLaunch::settingsFileThatIsNoSettingsFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("1 GiB") << QStringLiteral("huge");
}

// A settings file that is a FIFO would hold up the read for good, and a huge one would be read
// whole: either counts as no settings.
void TestLaunch::settingsFileThatIsNoSettingsFile()
{
    QFETCH(QString, kind);
    Game installation;
    const QByteArray settings = QFile::encodeName(installation.settingsFile());
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(mkfifo(settings.constData(), 0666), 0);
    } else {
        QVERIFY(installation.writeSettings("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n"));
        QCOMPARE(truncate(settings.constData(), 1LL << 30), 0);
    }
    // Without settings, the launcher's own folder holds the file.
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(clickLaunch(&window, QStringLiteral("77")), QStringList { warning1 });
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor 77\n"));
    QVERIFY(!window.isVisible());
}

// Names of folders are shown as they are, never as markup.
void TestLaunch::namesAreShownAsText_data()
{
    QTest::addColumn<QString>("gameFolder");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("box");

    const QString heading = QStringLiteral("<h1>Zelkor & Co");
    QTest::newRow("game folder with a heading")
        << heading << QByteArray("DOSBOXFOLDER=<T>/dosbox\nPATH=\"<T>/<h1>Zelkor & Co\"\n")
        << notSaved(QStringLiteral("<T>/<h1>Zelkor & Co/") + levelCodeFileName,
               QStringLiteral("The file has no level-code line to hold the code."), QString());
    QTest::newRow("game folder with a picture")
        << QStringLiteral("<img src=zelkor.png width=1200 height=900>")
        << QByteArray("DOSBOXFOLDER=<T>/dosbox\nPATH=\"<T>/<img src=zelkor.png width=1200 "
                      "height=900>\"\n")
        << notSaved(QStringLiteral("<T>/<img src=zelkor.png width=1200 height=900>/")
                   + levelCodeFileName,
               QStringLiteral("The file has no level-code line to hold the code."), QString());
    // Its own line keeps a long path with blanks whole: the box grows to hold it.
    const QString longName = QStringLiteral("Zelkor Deluxe for DOS, extra levels");
    QTest::newRow("game folder with a long name of many blanks")
        << longName
        << QByteArray("DOSBOXFOLDER=<T>/dosbox\nPATH=\"<T>/") + longName.toUtf8() + "\"\n"
        << notSaved(QStringLiteral("<T>/") + longName + QLatin1Char('/') + levelCodeFileName,
               QStringLiteral("The file has no level-code line to hold the code."), QString());
    QTest::newRow("emulator folder with underlining")
        << QString() << QByteArray("DOSBOXFOLDER=<T>/<u>dosbox\nPATH=<T>/game\n")
        << notStarted(QStringLiteral("<T>/<u>dosbox\\DOSBox.exe"),
               QStringLiteral("The folder\n%1\ndoes not exist.")
                   .arg(quoted(QStringLiteral("<T>/<u>dosbox"))));
}

void TestLaunch::namesAreShownAsText()
{
    QFETCH(QString, gameFolder);
    QFETCH(QByteArray, settings);
    QFETCH(QString, box);

    Game installation;
    QVERIFY(installation.writeSettings(settings));
    QVERIFY(installation.placeEmulator(
        installation.expand(QStringLiteral("<T>/dosbox\\DOSBox.exe")), Emulator::Runs));
    QString folder = installation.gameFolder;
    if (!gameFolder.isEmpty()) {
        folder = installation.folder + QLatin1Char('/') + gameFolder;
        QVERIFY(installation.placeGame(folder));
    }
    QVERIFY(writeBytes(folder + QLatin1Char('/') + levelCodeFileName,
        gameFolder.isEmpty() ? "zelkor 12\n" : "[autoexec]\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(clickLaunch(&window, QStringLiteral("77"), QStringLiteral("Cancel")),
        QStringList { installation.expand(box) });
}

namespace {

// Lays out what stands in the level-code file's place for the player; false where it cannot.
using Setup = std::function<bool(const Game &)>;

Setup writable(const QByteArray &content)
{
    return [content](const Game &game) { return FilePlace::file(game.levelCodeFile(), content); };
}

Setup readOnly(const QByteArray &content)
{
    return [content](const Game &game) {
        return FilePlace::file(game.levelCodeFile(), content, FilePlace::readOnlyForAll);
    };
}

Setup inFolderThatTakesNoFile(const Setup &setup)
{
    return [setup](const Game &game) {
        return setup(game) && FilePlace::folderTakesNoFile(game.gameFolder);
    };
}

bool nothing(const Game &)
{
    return true;
}

bool fifo(const Game &game)
{
    return FilePlace::fifo(game.levelCodeFile());
}

// Each line a level-code line: a long code makes the file far larger than a level-code file.
QByteArray manyLevelCodeLines()
{
    QByteArray lines;
    for (int i = 0; i < 100000; ++i)
        lines += "zelkor 1\n";
    return lines;
}

enum class Hold
{
    Nothing,
    Lock, // another program holds the file locked
    SizeLimit // files cannot grow past 1000 bytes
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Hold)

void TestLaunch::codeNotStored_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<QString>("code");
    // Why the warning says the code was not stored; none expected where empty.
    QTest::addColumn<QString>("reason");
    // The code the warning says the game will get instead.
    QTest::addColumn<QString>("codeInFile");
    QTest::addColumn<QString>("answer");

    const QByteArray plain("[autoexec]\nzelkor 12\n");
    const QString code = QStringLiteral("NEW1");
    const QString twelve = QStringLiteral("12");
    const QString cancel = QStringLiteral("Cancel");
    const QString launch = QStringLiteral("Launch Anyway");
    const QString denied
        = QStringLiteral("You are not allowed to change the file (permission denied).");
    const Hold none = Hold::Nothing;
    QTest::newRow("read-only file, new code")
        << readOnly(plain) << none << code << denied << twelve << cancel;
    QTest::newRow("read-only file, same code")
        << readOnly(plain) << none << twelve << QString() << QString() << cancel;
    // Which lines hold a code already is the text table holdsCode in tst_levelcodefile.
    QTest::newRow("read-only file, its last word is not the code")
        << readOnly("zelkor 12 34\n") << none << twelve << denied << QStringLiteral("34") << cancel;
    QTest::newRow("read-only file in a folder that takes no new file")
        << inFolderThatTakesNoFile(readOnly(plain)) << none << code << denied << twelve << cancel;
    QTest::newRow("no level-code line")
        << writable("[autoexec]\r\n  mount c .\r\n") << none << code
        << QStringLiteral("The file has no level-code line to hold the code.") << QString()
        << cancel;
    QTest::newRow("held locked by another program")
        << writable(plain) << Hold::Lock << code
        << QStringLiteral("The file is in use by another program.") << twelve << cancel;
    QTest::newRow("result too large for a level-code file")
        << writable(manyLevelCodeLines()) << none << QString(400, QLatin1Char('7'))
        << QStringLiteral("The file is, or would become, too large to be a level-code file.")
        << QStringLiteral("1") << cancel;
    QTest::newRow("read-only file, launched anyway")
        << readOnly(plain) << none << code << denied << twelve << launch;
    QTest::newRow("file-size limit, launched anyway")
        << writable(levelCodeFile(120)) << Hold::SizeLimit << code
        << QStringLiteral("The file would be larger than this program may write.") << twelve
        << launch;
}

// The player is told when the game would not get the typed code, and chooses: Cancel (the
// default) keeps the window with the code and starts nothing; Launch Anyway starts the game.
void TestLaunch::codeNotStored()
{
    QFETCH(Setup, setup);
    QFETCH(Hold, hold);
    QFETCH(QString, code);
    QFETCH(QString, reason);
    QFETCH(QString, codeInFile);
    QFETCH(QString, answer);

    Game installation;
    QVERIFY(installation.recordWithEmulator());
    const QString file = installation.levelCodeFile();
    QVERIFY(setup(installation));
    const QByteArray before = regularFileContent(file);
    const QStringList entriesBefore = folderEntries(installation.gameFolder);
    QProcess holder;
    if (hold == Hold::Lock)
        QCOMPARE(FilePlace::holdFile(&holder, installation.gameFolder), QByteArray("locked\n"));

    // The player may keep the codes used before in the player's own settings.
    QVERIFY(QFile::setPermissions(
        QFileInfo(installation.settingsFile()).path(), QFile::Permissions(0x7777)));
    Widget window;
    QVERIFY(showWindow(&window));
    // The window goes on being served while the launcher waits for the file.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(100);
    QStringList seen;
    {
        FilePlace::AsPlayer player;
        std::unique_ptr<FileSizeLimit> limit;
        if (hold == Hold::SizeLimit)
            limit = std::make_unique<FileSizeLimit>(1000);
        seen = clickLaunch(&window, code, answer);
    }
    holder.kill();
    holder.waitForFinished();

    if (reason.isEmpty())
        QCOMPARE(seen, QStringList());
    else
        QCOMPARE(seen, QStringList { notSaved(file, reason, codeInFile) });
    // A code the file holds already is remembered for next time; one it did not take is not.
    QCOMPARE(UsedCodes::read(), reason.isEmpty() ? QStringList { code } : QStringList());
    if (hold == Hold::Lock)
        QVERIFY2(ticks >= 20, qPrintable(QStringLiteral("%1 ticks while waiting").arg(ticks)));
    QCOMPARE(regularFileContent(file), before);

    const bool started = reason.isEmpty() || answer == QLatin1String("Launch Anyway");
    if (started) {
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(QFileInfo::exists(installation.record()));
    } else {
        QVERIFY(window.isVisible());
        auto *edit = window.findChild<QLineEdit *>();
        QCOMPARE(edit->text(), code);
        // The keyboard is back in the entry, its code selected: what is typed next replaces it.
        // (Off screen no window is made active again once the box goes; tests/e2e/launch.sh
        // types into it.)
        QCOMPARE(window.focusWidget(), edit);
        QCOMPARE(edit->selectedText(), code);
        QTest::qWait(300);
        QCOMPARE(installation.startedAs(), QStringList());
    }
    // Nothing is made where there was no file, and nothing is left behind.
    QStringList entriesAfter = folderEntries(installation.gameFolder);
    entriesAfter.removeOne(QFileInfo(installation.record()).fileName());
    QCOMPARE(entriesAfter, entriesBefore);
}

void TestLaunch::playersOwnFileTakesTheCode_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("after");

    // About 10 KiB, indented and with CRLF line ends, as a Windows installer leaves the file.
    QTest::newRow("10 KiB, a longer code")
        << levelCodeFile(500) << QStringLiteral("NEW12345") << levelCodeFileWith(500, "NEW12345");
    QTest::newRow("10 KiB, a code as long")
        << levelCodeFile(500) << QStringLiteral("34") << levelCodeFileWith(500, "34");
    QTest::newRow("10 KiB, a shorter code")
        << levelCodeFile(500) << QStringLiteral("7") << levelCodeFileWith(500, "7");
}

// A player's store of the player's own file in the player's own game folder, at a real size:
// no box, the file replaced with every line simplified, and the game started.
void TestLaunch::playersOwnFileTakesTheCode()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);

    Game installation;
    QVERIFY(installation.recordWithEmulator());
    const QString file = installation.levelCodeFile();
    QVERIFY(writeBytes(file, before));
    if (geteuid() == 0) {
        QVERIFY(FilePlace::ownedByPlayer(installation.gameFolder));
        QVERIFY(FilePlace::ownedByPlayer(file));
    }
    QVERIFY(QFile::setPermissions(
        QFileInfo(installation.settingsFile()).path(), QFile::Permissions(0x7777)));

    Widget window;
    QVERIFY(showWindow(&window));
    QStringList seen;
    {
        FilePlace::AsPlayer player;
        seen = clickLaunch(&window, code);
    }
    QCOMPARE(seen, QStringList());
    QVERIFY(!window.isVisible());
    QCOMPARE(readBytes(file), after);
    QTRY_COMPARE(installation.startedAs(),
        expectedStart(installation.folder + QLatin1String("/dosbox"), installation.gameFolder));
    QCOMPARE(UsedCodes::read(), QStringList { code });
}

void TestLaunch::nothingStarts_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<Emulator>("emulator");
    // The level-code file in the game's folder; none in the folder the launcher starts in.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("boxes");
    // What the game's level-code file holds afterwards.
    QTest::addColumn<QByteArray>("after");

    const QByteArray both("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game\n");
    const QByteArray plain("[autoexec]\nzelkor 12\n");
    const QByteArray none("(no regular file)");
    const QString program = QStringLiteral("<T>/dosbox\\DOSBox.exe");
    const QString file = QStringLiteral("<T>/game/") + levelCodeFileName;
    const QString given = QStringLiteral("<T>/game\\") + levelCodeFileName;
    const QString denied
        = QStringLiteral("You are not allowed to change the file (permission denied).");
    const QString notRegular = QStringLiteral("It is not a regular file.");
    // A player who starts the launcher before the game is installed.
    QTest::newRow("no settings, no file where the launcher starts")
        << QByteArray() << Emulator::Missing << Setup(nothing) << QStringList { warning1 } << none;
    QTest::newRow("no emulator folder recorded, a file that cannot take the code")
        << QByteArray("DOSBOXFOLDER=nie ma\nPATH=<T>/game\n") << Emulator::Runs << readOnly(plain)
        << QStringList { warning1 } << plain;
    QTest::newRow("no DOSBox.exe, the code stored")
        << both << Emulator::Missing << writable(plain)
        << QStringList { notStarted(program, noSuchFile) }
        << QByteArray("[autoexec]\nzelkor NEW1\n");
    QTest::newRow("no DOSBox.exe, a file that cannot take the code")
        << both << Emulator::Missing << readOnly(plain)
        << QStringList { notStarted(program, noSuchFile, file, denied) } << plain;
    QTest::newRow("a fifo in the level-code file's place")
        << both << Emulator::Runs << Setup(fifo)
        << QStringList { notStarted(program,
               QStringLiteral("The game's file\n%1:\n%2").arg(quoted(given), notRegular), file,
               notRegular) }
        << none;
    QTest::newRow("no level-code file in a folder that takes no new file")
        << both << Emulator::Runs << inFolderThatTakesNoFile(nothing)
        << QStringList { notStarted(program,
               QStringLiteral("The game's file\n%1:\n%2").arg(quoted(given), noSuchFile), file,
               noSuchFile) }
        << none;
}

// Where nothing can start, the click stores the code where it can, asks nothing, tells the
// player why nothing starts and closes the window; nothing is made where there was no file.
void TestLaunch::nothingStarts()
{
    QFETCH(QByteArray, settings);
    QFETCH(Emulator, emulator);
    QFETCH(Setup, setup);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, after);

    Game installation;
    QVERIFY(installation.writeSettings(settings));
    QVERIFY(installation.placeEmulator(
        installation.expand(QStringLiteral("<T>/dosbox\\DOSBox.exe")), emulator));
    QVERIFY(setup(installation));
    const QStringList startEntries = folderEntries(installation.folder);
    const QStringList gameEntries = folderEntries(installation.gameFolder);
    for (QString &box : boxes)
        box = installation.expand(box);

    Widget window;
    QVERIFY(showWindow(&window));
    QStringList seen;
    {
        FilePlace::AsPlayer player;
        seen = clickLaunch(&window, QStringLiteral("NEW1"), QStringLiteral("Launch Anyway"));
    }
    QCOMPARE(seen, boxes);
    QVERIFY(!window.isVisible());
    QCOMPARE(regularFileContent(installation.levelCodeFile()), after);
    QCOMPARE(folderEntries(installation.folder), startEntries);
    QCOMPARE(folderEntries(installation.gameFolder), gameEntries);
    QTest::qWait(300);
    QCOMPARE(installation.startedAs(), QStringList());
}

// Closing the window while the launcher waits for another program's lock ends the wait:
// nothing is stored or started, and no box comes up.
void TestLaunch::closeDuringTheLockWait()
{
    Game installation;
    QVERIFY(installation.recordWithEmulator());
    const QByteArray before("[autoexec]\nzelkor 12\n");
    QVERIFY(writeBytes(installation.levelCodeFile(), before));
    QProcess holder;
    holder.setWorkingDirectory(installation.gameFolder);
    holder.start(QStringLiteral(LEVELCODETOOL), { QStringLiteral("lock"), QStringLiteral("60") });
    QVERIFY(holder.waitForReadyRead(30000));

    Widget window;
    QVERIFY(showWindow(&window));
    QTimer::singleShot(1500, &window, &QWidget::close);
    QElapsedTimer waited;
    waited.start();
    const QStringList seen = clickLaunch(&window, QStringLiteral("NEW1"));
    const qint64 elapsed = waited.elapsed();
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(seen, QStringList());
    QVERIFY(!window.isVisible());
    QVERIFY2(elapsed < 4000, qPrintable(QStringLiteral("the wait took %1 ms").arg(elapsed)));
    QCOMPARE(readBytes(installation.levelCodeFile()), before);
    QTest::qWait(300);
    QCOMPARE(installation.startedAs(), QStringList());
}

namespace {

// How a row lays out the game's folder, "game", beside the folders the launcher starts in:
// "empty", and "copy" with a file of its own holding 1111.
enum class GameLayout
{
    Whole, // both configuration files, the level-code file holding 2222
    NoGameConfig, // dosbox_zelkor.conf is missing
    NoLevelCodeFile,
    // Where DOSBox is given the level-code file, a regular file holding STALE rather than a
    // link to the game's file.
    StaleCopy,
    // There, another name (a hard link) of the game's file itself.
    OtherName
};

} // namespace

Q_DECLARE_METATYPE(GameLayout)

// Where a game folder is recorded, its file is the one shown and stored, wherever the launcher
// starts, and DOSBox starts only on files that are there; without one, the start folder's file
// is used, and the click ends in Error2.
void TestLaunch::codeReachesTheGameWhereverStarted_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QByteArray>("gamePath"); // the PATH line of the settings; none where empty
    QTest::addColumn<GameLayout>("layout");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("gameFile"); // what <T>/game's file holds afterwards
    QTest::addColumn<QByteArray>("copyFile"); // what <T>/copy's file holds afterwards

    const QByteArray atGame("PATH=<T>/game\n");
    const QByteArray was2222("zelkor 2222\n");
    const QByteArray was1111("zelkor 1111\n");
    const QByteArray now5555("zelkor 5555\n");
    const QByteArray none("(no regular file)");
    const QString program = QStringLiteral("<T>/dosbox\\DOSBox.exe");
    const GameLayout whole = GameLayout::Whole;
    QTest::newRow("started in the game's folder")
        << QStringLiteral("game") << atGame << whole << QStringLiteral("2222") << QString()
        << QStringList() << now5555 << was1111;
    QTest::newRow("started in an empty folder")
        << QStringLiteral("empty") << atGame << whole << QStringLiteral("2222") << QString()
        << QStringList() << now5555 << was1111;
    QTest::newRow("started in a folder with its own copy")
        << QStringLiteral("copy") << atGame << whole << QStringLiteral("2222") << QString()
        << QStringList() << now5555 << was1111;
    QTest::newRow("game path ending in a separator")
        << QStringLiteral("copy") << QByteArray("PATH=<T>/game/\n") << whole
        << QStringLiteral("2222") << QString() << QStringList() << now5555 << was1111;
    QTest::newRow("game path holds the marker")
        << QStringLiteral("copy") << QByteArray("PATH=nie ma\n") << whole << QStringLiteral("1111")
        << QString() << QStringList { warning2 } << was2222 << now5555;
    QTest::newRow("no game path") << QStringLiteral("copy") << QByteArray() << whole
                                  << QStringLiteral("1111") << QString() << QStringList { warning2 }
                                  << was2222 << now5555;
    // Where nothing can start, the code is stored where it can be, and the player is told why
    // nothing starts, and nothing is asked.
    QTest::newRow("game folder that is gone")
        << QStringLiteral("copy") << QByteArray("PATH=<T>/gone\n") << whole << QString()
        << QStringLiteral("The game's folder is missing")
        << QStringList { notStarted(program,
               QStringLiteral("The game's folder\n%1\ndoes not exist.")
                   .arg(quoted(QStringLiteral("<T>/gone"))),
               QStringLiteral("<T>/gone/") + levelCodeFileName,
               QStringLiteral("The folder\n%1\ndoes not exist.")
                   .arg(quoted(QStringLiteral("<T>/gone")))) }
        << was2222 << was1111;
    QTest::newRow("no dosbox_zelkor.conf")
        << QStringLiteral("empty") << atGame << GameLayout::NoGameConfig << QStringLiteral("2222")
        << QString()
        << QStringList { notStarted(program,
               QStringLiteral("The game's file\n%1:\nThere is no such file.")
                   .arg(quoted(QStringLiteral("<T>/game\\dosbox_zelkor.conf")))) }
        << now5555 << was1111;
    QTest::newRow("no level-code file in the game's folder")
        << QStringLiteral("copy") << atGame << GameLayout::NoLevelCodeFile << QString()
        << QStringLiteral("No level-code file in the game's folder")
        << QStringList { notStarted(program,
               QStringLiteral("The game's file\n%1:\nThere is no such file.")
                   .arg(quoted(QStringLiteral("<T>/game\\") + levelCodeFileName)),
               QStringLiteral("<T>/game/") + levelCodeFileName, noSuchFile) }
        << none << was1111;
    // DOSBox must be given the very file that took the code, whatever its name there.
    const QString anotherFile = notStarted(program,
        QStringLiteral("The level code is in\n%1,\nbut DOSBox would read\n%2,\nwhich is another "
                       "file.")
            .arg(quoted(QStringLiteral("<T>/game/") + levelCodeFileName),
                quoted(QStringLiteral("<T>/game\\") + levelCodeFileName)));
    QTest::newRow("a stale copy where DOSBox looks")
        << QStringLiteral("empty") << atGame << GameLayout::StaleCopy << QStringLiteral("2222")
        << QString() << QStringList { anotherFile } << now5555 << was1111;
    // A store replaces the file, as an editor's save does: the other name keeps the old code,
    // and DOSBox would read that.
    QTest::newRow("DOSBox's name another name of the file: parted by the store")
        << QStringLiteral("empty") << atGame << GameLayout::OtherName << QStringLiteral("2222")
        << QString() << QStringList { anotherFile } << now5555 << was1111;
    // An empty value names no folder: the start folder's file is used, as with none.
    QTest::newRow("empty game path")
        << QStringLiteral("copy") << QByteArray("PATH=\n") << whole << QStringLiteral("1111")
        << QString() << QStringList { warning2 } << was2222 << now5555;
}

void TestLaunch::codeReachesTheGameWhereverStarted()
{
    QFETCH(QString, start);
    QFETCH(QByteArray, gamePath);
    QFETCH(GameLayout, layout);
    QFETCH(QString, entry);
    QFETCH(QString, placeholder);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, gameFile);
    QFETCH(QByteArray, copyFile);

    Game installation;
    QVERIFY(installation.writeSettings("DOSBOXFOLDER=<T>/dosbox\n" + gamePath));
    const QString program = installation.expand(QStringLiteral("<T>/dosbox\\DOSBox.exe"));
    QVERIFY(installation.placeEmulator(program, Emulator::Runs));
    const QString copy = installation.folder + QLatin1String("/copy/") + levelCodeFileName;
    QVERIFY(QDir().mkpath(installation.folder + QLatin1String("/empty")));
    QVERIFY(QDir().mkpath(installation.folder + QLatin1String("/copy")));
    QVERIFY(writeBytes(copy, "zelkor 1111\n"));
    QVERIFY(writeBytes(installation.levelCodeFile(), "zelkor 2222\n"));
    // DOSBox is given the recorded value, a backslash and the file's name.
    const QString recorded = installation.expand(QString::fromUtf8(gamePath.mid(5).trimmed()));
    if (recorded.endsWith(QLatin1Char('/')))
        QVERIFY(installation.placeGame(recorded));
    if (layout == GameLayout::NoGameConfig)
        QVERIFY(QFile::remove(installation.gameFolder + QLatin1Char('/') + gameConfigFileName));
    if (layout == GameLayout::NoLevelCodeFile)
        QVERIFY(QFile::remove(installation.levelCodeFile()));
    const QString givenName = installation.gameFolder + QLatin1Char('\\') + levelCodeFileName;
    if (layout == GameLayout::StaleCopy)
        QVERIFY(QFile::remove(givenName) && writeBytes(givenName, "zelkor STALE\n"));
    if (layout == GameLayout::OtherName) {
        QVERIFY(QFile::remove(givenName));
        QVERIFY(FilePlace::secondName(installation.levelCodeFile(), givenName));
    }
    const QString startFolder = installation.folder + QLatin1Char('/') + start;
    QVERIFY(QDir::setCurrent(startFolder));
    const QStringList startEntries = folderEntries(startFolder);
    for (QString &box : boxes)
        box = installation.expand(box);

    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), entry);
    if (!placeholder.isEmpty())
        QCOMPARE(edit->placeholderText(), placeholder);
    QCOMPARE(clickLaunch(&window, QStringLiteral("5555"), QStringLiteral("Launch Anyway")), boxes);
    QVERIFY(!window.isVisible());

    QCOMPARE(regularFileContent(installation.levelCodeFile()), gameFile);
    QCOMPARE(regularFileContent(copy), copyFile);
    // The code is remembered where a file took it.
    QCOMPARE(UsedCodes::read(),
        gameFile == "zelkor 5555\n" || copyFile == "zelkor 5555\n"
            ? QStringList { QStringLiteral("5555") }
            : QStringList());
    if (layout == GameLayout::StaleCopy)
        QCOMPARE(readBytes(givenName), QByteArray("zelkor STALE\n"));
    if (layout == GameLayout::OtherName)
        QCOMPARE(readBytes(givenName), QByteArray("zelkor 2222\n"));
    if (start != QLatin1String("game"))
        QCOMPARE(folderEntries(startFolder), startEntries);
    if (boxes.isEmpty()) {
        QTRY_VERIFY(QFileInfo::exists(installation.record()));
        QCOMPARE(installation.startedAs(),
            expectedStart(installation.folder + QLatin1String("/dosbox"), recorded));
    } else {
        QTest::qWait(300);
        QCOMPARE(installation.startedAs(), QStringList());
    }
}

// The settings read at the click decide both the file that takes the code and what DOSBox is
// given, whatever they were when the window opened.
void TestLaunch::settingsChangedBeforeTheClick()
{
    Game installation;
    QVERIFY(installation.recordWithEmulator());
    QVERIFY(writeBytes(installation.levelCodeFile(), "zelkor 12\n"));
    const QString other = installation.expand(QStringLiteral("<T>/game2"));
    QVERIFY(installation.placeGame(other));
    QVERIFY(writeBytes(other + QLatin1Char('/') + levelCodeFileName, "zelkor 34\n"));

    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(window.findChild<QLineEdit *>()->text(), QStringLiteral("12"));
    QVERIFY(installation.writeSettings("DOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game2\n"));
    QCOMPARE(clickLaunch(&window, QStringLiteral("NEW1")), QStringList());

    QCOMPARE(readBytes(other + QLatin1Char('/') + levelCodeFileName), QByteArray("zelkor NEW1\n"));
    QCOMPARE(readBytes(installation.levelCodeFile()), QByteArray("zelkor 12\n"));
    QTRY_VERIFY(QFileInfo::exists(installation.record()));
    QCOMPARE(installation.startedAs(),
        expectedStart(installation.expand(QStringLiteral("<T>/dosbox")), other));
}

void TestLaunch::otherNamesKeepTheirBytes_data()
{
    // Where the other name is, from the installation's folder.
    QTest::addColumn<QString>("otherName");

    QTest::newRow("a .bak made with ln") << QStringLiteral("game/dosbox_zelkor_vorrisk.conf.bak");
    QTest::newRow("a snapshot made with cp -al")
        << QStringLiteral("snapshot/dosbox_zelkor_vorrisk.conf");
}

// Another name of the game's file (a hard link) keeps the old code after the click, as after an
// editor's save: the file is replaced, not written through every name.
void TestLaunch::otherNamesKeepTheirBytes()
{
    QFETCH(QString, otherName);

    Game installation;
    QVERIFY(installation.recordWithEmulator());
    QVERIFY(writeBytes(installation.levelCodeFile(), "zelkor 12\n"));
    const QString other = installation.folder + QLatin1Char('/') + otherName;
    QVERIFY(QDir().mkpath(QFileInfo(other).path()));
    QVERIFY(FilePlace::secondName(installation.levelCodeFile(), other));

    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(clickLaunch(&window, QStringLiteral("5555")), QStringList());

    QCOMPARE(readBytes(installation.levelCodeFile()), QByteArray("zelkor 5555\n"));
    QCOMPARE(readBytes(other), QByteArray("zelkor 12\n"));
    QTRY_VERIFY(QFileInfo::exists(installation.record()));
}

// With no game folder recorded, the file is the one in the folder the launcher starts in,
// whatever bytes its name has: the code is stored there before Error2 is shown.
void TestLaunch::startFolderNameNotUtf8()
{
    Game installation;
    QVERIFY(installation.writeSettings("DOSBOXFOLDER=<T>/dosbox\n"));
    QVERIFY(installation.placeEmulator(
        installation.expand(QStringLiteral("<T>/dosbox\\DOSBox.exe")), Emulator::Runs));
    const QByteArray start = QFile::encodeName(installation.folder) + "/Spiele f\xfcr DOS";
    const QByteArray file = start + "/dosbox_zelkor_vorrisk.conf";
    QVERIFY(mkdir(start.constData(), 0777) == 0);
    FILE *made = fopen(file.constData(), "wb");
    QVERIFY(made);
    const bool written = fputs("[autoexec]\nzelkor 1111\n", made) >= 0;
    QVERIFY(fclose(made) == 0 && written);
    QVERIFY(chdir(start.constData()) == 0);

    Widget window;
    QVERIFY(showWindow(&window));
    QCOMPARE(window.findChild<QLineEdit *>()->text(), QStringLiteral("1111"));
    QCOMPARE(clickLaunch(&window, QStringLiteral("5555")), QStringList { warning2 });

    FILE *stored = fopen(file.constData(), "rb");
    QVERIFY(stored);
    char bytes[64] = {};
    const size_t read = fread(bytes, 1, sizeof bytes - 1, stored);
    fclose(stored);
    // Qt removes no name that is not text: the folder goes here.
    unlink(file.constData());
    rmdir(start.constData());
    QCOMPARE(QByteArray(bytes, int(read)), QByteArray("[autoexec]\nzelkor 5555\n"));
    QTest::qWait(300);
    QCOMPARE(installation.startedAs(), QStringList());
}

void TestLaunch::codeTooLongToShow_data()
{
    // What the player types before the click; nothing where empty.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("kept");

    QTest::newRow("untouched: the file's code stays") << QString() << true;
    QTest::newRow("typed: the typed code is stored") << QStringLiteral("42") << false;
}

// A code longer than the entry may hold is not shown; the entry says so, and a click with the
// entry untouched leaves the file as it is and starts the game on it.
void TestLaunch::codeTooLongToShow()
{
    QFETCH(QString, typed);
    QFETCH(bool, kept);

    Game installation;
    QVERIFY(installation.recordWithEmulator());
    const QByteArray before
        = "[autoexec]\r\n  zelkor " + QByteArray(maxCodeLength + 1, '7') + "\r\nexit\r\n";
    QVERIFY(writeBytes(installation.levelCodeFile(), before));

    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(edit && button);
    QCOMPARE(edit->text(), QString());
    QCOMPARE(edit->placeholderText(),
        QStringLiteral("The file's level code is too long to show: it is kept"));
    if (!typed.isEmpty())
        QTest::keyClicks(edit, typed);
    ModalBoxWatcher watcher;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(watcher.boxes, QStringList());
    QVERIFY(!window.isVisible());

    QCOMPARE(readBytes(installation.levelCodeFile()),
        kept ? before : QByteArray("[autoexec]\nzelkor 42\nexit\n"));
    QTRY_VERIFY(QFileInfo::exists(installation.record()));
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
