#include "levelcodefile.h"
#include "testsupport.h"
#include "widget.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace TestSupport;

namespace {

// In the table, a value that the settings store does not hold at all.
const QString absent = QStringLiteral("(absent)");
const QString warning1 = QStringLiteral(
    "Error1 | Vantrel installation not found. | warning icon | OK button | no parent");
const QString warning2 = QStringLiteral(
    "Error2 | Vantrel installation not found. | warning icon | OK button | no parent");

// A stand-in for the emulator: it notes its working directory and arguments, one a line.
const QByteArray standIn
    = "#!/bin/sh\n"
      "{ pwd -P; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; }"
      " > \"$LAUNCH_RECORD.part\"\n"
      "mv \"$LAUNCH_RECORD.part\" \"$LAUNCH_RECORD\"\n";

bool placeStandIn(const QString &path)
{
    return QDir().mkpath(QFileInfo(path).path()) && writeBytes(path, standIn)
        && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// While it lives, files cannot grow past the given size (none when 0): writes past it fail with
// EFBIG, as they do on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous);
        if (bytes == 0)
            return;
        previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        if (previousHandler != SIG_ERR)
            signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit previous {};
    void (*previousHandler)(int) = SIG_ERR;
};

} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT

private slots:
    void launch_data();
    void launch();
};

void TestLaunch::launch_data()
{
    QTest::addColumn<QString>("dosboxFolder");
    QTest::addColumn<QString>("gamePath");
    QTest::addColumn<QStringList>("warnings");
    // Where the emulator must have been started from, and in which folder; "" when not at all.
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("workingDirectory");
    // Whether writing the level-code file fails, as on a full disk.
    QTest::addColumn<bool>("writeFails");
    // Where not empty, the settings file as a player or an installer wrote it by hand, in place
    // of the two values above.
    QTest::addColumn<QByteArray>("settingsFile");

    // <T> stands for the test's own folder, which is also where the launcher is started.
    QTest::newRow("both present") << QStringLiteral("<T>/dosbox") << QStringLiteral("<T>/game")
                                  << QStringList() << QStringLiteral("<T>/dosbox\\DOSBox.exe")
                                  << QStringLiteral("<T>/dosbox") << false << QByteArray();
    QTest::newRow("marker in capitals")
        << QStringLiteral("NIE MA") << QStringLiteral("<T>/game") << QStringList { warning1 }
        << QString() << QString() << false << QByteArray();
    QTest::newRow("both absent") << absent << absent << QStringList { warning1 } << QString()
                                 << QString() << false << QByteArray();
    QTest::newRow("path absent") << QStringLiteral("<T>/dosbox") << absent
                                 << QStringList { warning2 } << QString() << QString() << false
                                 << QByteArray();
    QTest::newRow("path holds the marker")
        << QStringLiteral("<T>/dosbox") << QStringLiteral("Nie Ma") << QStringList { warning2 }
        << QString() << QString() << false << QByteArray();
    QTest::newRow("marker with more text is a value")
        << QStringLiteral("<T>/nie ma") << QStringLiteral("<T>/game") << QStringList()
        << QStringLiteral("<T>/nie ma\\DOSBox.exe") << QStringLiteral("<T>/nie ma") << false
        << QByteArray();
    QTest::newRow("empty emulator folder")
        << QString() << QStringLiteral("<T>/game") << QStringList()
        << QStringLiteral("\\DOSBox.exe") << QStringLiteral("<T>") << false << QByteArray();
    QTest::newRow("folders ending in a backslash")
        << QStringLiteral("<T>/dosbox\\") << QStringLiteral("<T>/game\\") << QStringList()
        << QStringLiteral("<T>/dosbox\\\\DOSBox.exe") << QStringLiteral("<T>/dosbox\\") << false
        << QByteArray();
    QTest::newRow("folders with blanks")
        << QStringLiteral("<T>/Program Files/DOS Box") << QStringLiteral("<T>/My Games/Zel kor")
        << QStringList() << QStringLiteral("<T>/Program Files/DOS Box\\DOSBox.exe")
        << QStringLiteral("<T>/Program Files/DOS Box") << false << QByteArray();
    QTest::newRow("shell metacharacters")
        << QStringLiteral("<T>/emu;$(touch pwned)`touch pwned`&|")
        << QStringLiteral("<T>/game \"$(touch pwned)\" ; 'rm' > x") << QStringList()
        << QStringLiteral("<T>/emu;$(touch pwned)`touch pwned`&|\\DOSBox.exe")
        << QStringLiteral("<T>/emu;$(touch pwned)`touch pwned`&|") << false << QByteArray();
    QTest::newRow("level-code file cannot be written")
        << QStringLiteral("<T>/dosbox") << QStringLiteral("<T>/game") << QStringList()
        << QStringLiteral("<T>/dosbox\\DOSBox.exe") << QStringLiteral("<T>/dosbox") << true
        << QByteArray();

    // Unquoted, a comma makes a list of the value; quoted, it is one folder.
    QTest::newRow("folder with an unquoted comma is no folder")
        << absent << absent << QStringList { warning1 } << QString() << QString() << false
        << QByteArray("[General]\nDOSBOXFOLDER=<T>/dos, box\nPATH=<T>/game\n");
    QTest::newRow("game path with an unquoted comma is no folder")
        << absent << absent << QStringList { warning2 } << QString() << QString() << false
        << QByteArray("[General]\nDOSBOXFOLDER=<T>/dosbox\nPATH=<T>/game, deluxe\n");
    QTest::newRow("quoted comma, semicolon and quotes")
        << QStringLiteral("<T>/dos, box; \"1\"") << QStringLiteral("<T>/game, deluxe")
        << QStringList() << QStringLiteral("<T>/dos, box; \"1\"\\DOSBox.exe")
        << QStringLiteral("<T>/dos, box; \"1\"") << false
        << QByteArray("[General]\nDOSBOXFOLDER=\"<T>/dos, box; \\\"1\\\"\"\n"
                      "PATH=\"<T>/game, deluxe\"\n");
}

void TestLaunch::launch()
{
    QFETCH(QString, dosboxFolder);
    QFETCH(QString, gamePath);
    QFETCH(QStringList, warnings);
    QFETCH(QString, program);
    QFETCH(QString, workingDirectory);
    QFETCH(bool, writeFails);
    QFETCH(QByteArray, settingsFile);

    WorkingDirectory dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    for (QString *value : { &dosboxFolder, &gamePath, &program, &workingDirectory })
        value->replace(QLatin1String("<T>"), root);
    const QString levelCodePath = root + QLatin1Char('/') + levelCodeFileName;
    // A file larger than the size limit below, for the rows where writing it fails.
    const QByteArray before = writeFails
        ? "[autoexec]\nzelkor 12\nrem " + QByteArray(256 * 1024, 'x') + '\n'
        : QByteArray("[autoexec]\nzelkor 12\n");
    QVERIFY(writeBytes(levelCodePath, before));

    QSettings::setPath(
        QSettings::NativeFormat, QSettings::UserScope, root + QLatin1String("/user"));
    QSettings::setPath(
        QSettings::NativeFormat, QSettings::SystemScope, root + QLatin1String("/system"));
    const QString settingsPath = root + QLatin1String("/user/Pellucor/TORVANIQ.conf");
    if (!settingsFile.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(settingsPath).path()));
        QVERIFY(writeBytes(settingsPath, settingsFile.replace("<T>", QFile::encodeName(root))));
    } else {
        QSettings store(settingsPath, QSettings::IniFormat);
        if (dosboxFolder != absent)
            store.setValue(QStringLiteral("DOSBOXFOLDER"), dosboxFolder);
        if (gamePath != absent)
            store.setValue(QStringLiteral("PATH"), gamePath);
    }

    const QString record = root + QLatin1String("/launch-record");
    qputenv("LAUNCH_RECORD", QFile::encodeName(record));
    const QByteArray searchPath = qgetenv("PATH");
    if (program.startsWith(QLatin1Char('/'))) {
        QVERIFY(placeStandIn(program));
    } else if (!program.isEmpty()) {
        // Without a folder the program is looked up on the search path.
        QVERIFY(placeStandIn(root + QLatin1String("/bin/") + program));
        qputenv("PATH", QFile::encodeName(root + QLatin1String("/bin:")) + searchPath);
    }
    if (!workingDirectory.isEmpty())
        QVERIFY(QDir().mkpath(workingDirectory));

    Widget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *edit = window.findChild<QLineEdit *>();
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(edit && button);
    edit->setText(QStringLiteral("NEW 1"));
    {
        ModalBoxWatcher watcher;
        FileSizeLimit limit(writeFails ? 64 * 1024 : 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(watcher.boxes, warnings);
    }
    qputenv("PATH", searchPath);
    QVERIFY(!window.isVisible());
    QCOMPARE(
        readBytes(levelCodePath), writeFails ? before : QByteArray("[autoexec]\nzelkor NEW 1\n"));

    if (program.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(record));
    } else {
        QTRY_VERIFY(QFileInfo::exists(record));
        const QStringList expected = {
            workingDirectory,
            QStringLiteral("-conf"),
            gamePath + QLatin1String("\\dosbox_zelkor.conf"),
            QStringLiteral("-conf"),
            gamePath + QLatin1String("\\dosbox_zelkor_vorrisk.conf"),
            QStringLiteral("-noconsole"),
            QStringLiteral("-c \"exit\""),
        };
        QCOMPARE(QString::fromUtf8(readBytes(record)).split(QLatin1Char('\n')),
            expected + QStringList { QString() });
    }
    QDirIterator files(root, { QStringLiteral("pwned"), QStringLiteral("x") }, QDir::Files,
        QDirIterator::Subdirectories);
    QVERIFY2(!files.hasNext(), "a settings value was run by a shell");
}

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
