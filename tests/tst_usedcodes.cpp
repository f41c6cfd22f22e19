#include "testsupport.h"
#include "usedcodes.h"

#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// What stands where the list is kept before a row runs.
enum class Before
{
    Nothing,
    Garbage,
    Fifo,
    Folder,
    ListWithNonCodes,
    LockFifo,
    LockFolder,
    ListLockFifo,
    ListLockFolder,
    KilledLocks,
    LinkToGameConfig,
    LinkedList
};

const QByteArray garbage("\x00\xFF[[[=\n\x01UsedCodes\x7F", 18);
// A game's configuration file, as a link in the list's place may lead to one.
const QByteArray gameConfig("# Zelkor\r\n[autoexec]\r\nmount c .\r\nc:\r\n");

} // namespace

Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(RunAs)

class TestUsedCodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keep_data();
    void keep();
    void twoLaunchersKeepBothCodes();
    void fifoSwappedInWhileWritten();
    void killedAdd_data();
    void killedAdd();

private:
    QTemporaryDir config;
    QString file() const
    {
        return config.filePath(QStringLiteral("Pellucor/VorriskLauncher.conf"));
    }
    QString installationFile() const
    {
        return config.filePath(QStringLiteral("Pellucor/TORVANIQ.conf"));
    }
    QString gameFile() const { return config.filePath(QStringLiteral("game/dosbox_zelkor.conf")); }
    QString linkedList() const
    {
        return config.filePath(QStringLiteral("elsewhere/VorriskLauncher.conf"));
    }
};

void TestUsedCodes::initTestCase()
{
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

void TestUsedCodes::keep_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QStringList>("remembered"); // in this order
    QTest::addColumn<bool>("forget"); // "Forget Used Codes" after them
    QTest::addColumn<QStringList>("offered"); // what is read afterwards, most recent first

    const QStringList none;
    QTest::newRow("nothing kept yet") << Before::Nothing << none << false << none;
    QTest::newRow("a stored code is offered")
        << Before::Nothing << QStringList { QStringLiteral("12") } << false
        << QStringList { QStringLiteral("12") };
    QTest::newRow("most recent first")
        << Before::Nothing
        << QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") } << false
        << QStringList { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1") };
    QTest::newRow("a code used again moves to the front, once")
        << Before::Nothing
        << QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1") } << false
        << QStringList { QStringLiteral("1"), QStringLiteral("2") };
    QStringList many;
    QStringList fifty;
    for (int i = 1; i <= 55; ++i)
        many << QStringLiteral("code%1").arg(i);
    for (int i = 55; i > 5; --i)
        fifty << QStringLiteral("code%1").arg(i);
    QTest::newRow("at most 50, the oldest go") << Before::Nothing << many << false << fifty;
    const QString longest(256, QLatin1Char('7'));
    QTest::newRow("256 characters are kept, 257 are not")
        << Before::Nothing << QStringList { longest, QString(257, QLatin1Char('8')) } << false
        << QStringList { longest };
    QTest::newRow("not a code: not kept")
        << Before::Nothing << QStringList { QString(), QStringLiteral("A B") } << false << none;
    QTest::newRow("Forget Used Codes empties the list")
        << Before::Nothing << QStringList { QStringLiteral("1"), QStringLiteral("2") } << true
        << none;
    // What is not the list is not the launcher's: it stays byte for byte.
    QTest::newRow("garbage reads as empty, and takes nothing")
        << Before::Garbage << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("garbage alone reads as empty") << Before::Garbage << none << false << none;
    // Nothing waits on a FIFO, and it is left as it is.
    QTest::newRow("a FIFO reads as empty, and takes nothing")
        << Before::Fifo << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("a folder reads as empty, and takes nothing")
        << Before::Folder << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("what is no code in a list is passed over")
        << Before::ListWithNonCodes << none << false
        << QStringList { QStringLiteral("good"), QStringLiteral("also") };
    // Nothing waits on what stands where the lock belongs, and the list is not written.
    QTest::newRow("a FIFO as the lock: the list takes nothing")
        << Before::LockFifo << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("a folder as the lock: the list takes nothing")
        << Before::LockFolder << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("a FIFO as the launcher's own lock: the list takes nothing")
        << Before::ListLockFifo << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("a folder as the launcher's own lock: the list takes nothing")
        << Before::ListLockFolder << QStringList { QStringLiteral("7") } << false << none;
    // Launchers killed while they took a killed one's lock over, each adding a removal lock to
    // the chain, until no longer name can be made: the next add takes all of it over.
    QTest::newRow("the locks of launchers killed again and again: taken over")
        << Before::KilledLocks << QStringList { QStringLiteral("7") } << false
        << QStringList { QStringLiteral("7") };
    QTest::newRow("a link to a game's configuration: read as empty, left as it is")
        << Before::LinkToGameConfig << QStringList { QStringLiteral("5555") } << false << none;
    // A settings folder kept elsewhere and linked in: the list it leads to takes the code.
    QTest::newRow("a link to a list: the list takes the code")
        << Before::LinkedList << QStringList { QStringLiteral("2") } << false
        << QStringList { QStringLiteral("2"), QStringLiteral("1") };
}

void TestUsedCodes::keep()
{
    QFETCH(Before, before);
    QFETCH(QStringList, remembered);
    QFETCH(bool, forget);
    QFETCH(QStringList, offered);

    for (const QString &folder :
        { QStringLiteral("Pellucor"), QStringLiteral("game"), QStringLiteral("elsewhere") }) {
        QDir(config.filePath(folder)).removeRecursively();
    }
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Pellucor"))));
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("game"))));
    const QByteArray installation(
        "[General]\nDOSBOXFOLDER=C:\\\\DOSBox\nPATH=C:\\\\Games\\\\Zelkor\n");
    QVERIFY(writeBytes(installationFile(), installation));
    const QByteArray path = QFile::encodeName(file());
    switch (before) {
    case Before::Nothing:
        break;
    case Before::Garbage:
        QVERIFY(writeBytes(file(), garbage));
        break;
    case Before::Fifo:
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
        break;
    case Before::Folder:
        QVERIFY(QDir().mkdir(file()));
        break;
    case Before::ListWithNonCodes:
        QVERIFY(writeBytes(file(),
            "[General]\nUsedCodes=good, A B, , " + QByteArray(300, 'x') + ", also, good\n"));
        break;
    case Before::LockFifo:
        QCOMPARE(mkfifo(QFile::encodeName(file() + QLatin1String(".lock")).constData(), 0600), 0);
        break;
    case Before::LockFolder:
        QVERIFY(QDir().mkdir(file() + QLatin1String(".lock")));
        break;
    case Before::ListLockFifo:
        QCOMPARE(
            mkfifo(QFile::encodeName(file() + QLatin1String(".used-codes-lock")).constData(), 0600),
            0);
        break;
    case Before::ListLockFolder:
        QVERIFY(QDir().mkdir(file() + QLatin1String(".used-codes-lock")));
        break;
    case Before::KilledLocks: {
        // Each written before its launcher could note its process in it, a minute ago.
        QString lock = file() + QLatin1String(".used-codes-lock");
        for (const QString &settingsLock : { lock, file() + QLatin1String(".lock") }) {
            for (lock = settingsLock; QFileInfo(lock).fileName().size() <= 255;
                 lock += QLatin1String(".rmlock")) {
                QFile left(lock);
                QVERIFY(left.open(QIODevice::WriteOnly));
                QVERIFY(left.setFileTime(
                    QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
            }
        }
        break;
    }
    case Before::LinkToGameConfig:
        QVERIFY(writeBytes(gameFile(), gameConfig));
        QVERIFY(QFile::link(gameFile(), file()));
        break;
    case Before::LinkedList:
        QVERIFY(QDir().mkpath(QFileInfo(linkedList()).path()));
        QVERIFY(writeBytes(linkedList(), "[General]\nUsedCodes=1\n"));
        QVERIFY(QFile::link(linkedList(), file()));
        break;
    }

    for (const QString &code : qAsConst(remembered))
        UsedCodes::remember(code);
    if (forget)
        UsedCodes::forget();
    QCOMPARE(UsedCodes::read(), offered);

    QCOMPARE(readBytes(installationFile()), installation);
    struct stat status;
    QCOMPARE(
        lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode), before == Before::Fifo);
    QCOMPARE(QFileInfo(file()).isDir(), before == Before::Folder);
    const QByteArray lock = QFile::encodeName(file() + QLatin1String(".lock"));
    QCOMPARE(lstat(lock.constData(), &status) == 0 && S_ISFIFO(status.st_mode),
        before == Before::LockFifo);
    QCOMPARE(QFileInfo(file() + QLatin1String(".lock")).isDir(), before == Before::LockFolder);
    const QByteArray listLock = QFile::encodeName(file() + QLatin1String(".used-codes-lock"));
    QCOMPARE(lstat(listLock.constData(), &status) == 0 && S_ISFIFO(status.st_mode),
        before == Before::ListLockFifo);
    QCOMPARE(QFileInfo(file() + QLatin1String(".used-codes-lock")).isDir(),
        before == Before::ListLockFolder);
    if (before == Before::Garbage)
        QCOMPARE(readBytes(file()), garbage);
    if (before == Before::LinkToGameConfig)
        QCOMPARE(readBytes(gameFile()), gameConfig);
    if (before == Before::LinkToGameConfig || before == Before::LinkedList)
        QVERIFY(QFileInfo(file()).isSymLink());
    // The list's own lock goes with the change: nothing is left beside the list.
    if (before != Before::LockFifo && before != Before::LockFolder && before != Before::Folder)
        QVERIFY(!QFileInfo::exists(file() + QLatin1String(".lock")));
    if (before != Before::ListLockFifo && before != Before::ListLockFolder)
        QVERIFY(!QFileInfo::exists(file() + QLatin1String(".used-codes-lock")));
    if (before == Before::KilledLocks)
        QCOMPARE(folderEntries(QFileInfo(file()).path()),
            (QStringList {
                QStringLiteral("TORVANIQ.conf"), QStringLiteral("VorriskLauncher.conf") }));
}

// Two launchers that store at once, each its own code, in processes of their own: the list ends
// up with both.
void TestUsedCodes::twoLaunchersKeepBothCodes()
{
    QDir(config.filePath(QStringLiteral("Pellucor"))).removeRecursively();
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Pellucor"))));
    int lost = 0;
    QStringList firstLost;
    const int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        const QString codes[]
            = { QStringLiteral("A%1").arg(round), QStringLiteral("B%1").arg(round) };
        // Both begin once the file is there, so that their turns fall together.
        const QString go = config.filePath(QStringLiteral("go%1").arg(round));
        QProcess launchers[2];
        for (int i = 0; i < 2; ++i) {
            launchers[i].start(QStringLiteral(LEVELCODETOOL),
                { QStringLiteral("remember"), QStringLiteral("--after"), go, codes[i] });
            QVERIFY(launchers[i].waitForStarted());
        }
        QVERIFY(writeBytes(go, QByteArray()));
        for (QProcess &launcher : launchers) {
            QVERIFY(launcher.waitForFinished(30000));
            QCOMPARE(launcher.exitCode(), 0);
        }
        const QStringList kept = UsedCodes::read();
        if ((!kept.contains(codes[0]) || !kept.contains(codes[1])) && lost++ == 0)
            firstLost = kept.mid(0, 4);
    }
    QVERIFY2(lost == 0,
        qPrintable(QStringLiteral("%1 of %2 pairs lost a code; the first time the list began: %3")
                       .arg(lost)
                       .arg(rounds)
                       .arg(firstLost.join(QStringLiteral(", ")))));
    QCOMPARE(UsedCodes::read().size(), int(UsedCodes::maxCount));
}

// Something that takes the list's place after it was read, as a FIFO might, is left as it is:
// the change is given up, and nothing waits on it.
void TestUsedCodes::fifoSwappedInWhileWritten()
{
    QDir(config.filePath(QStringLiteral("Pellucor"))).removeRecursively();
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Pellucor"))));
    QVERIFY(writeBytes(file(), "[General]\nUsedCodes=1\n"));
    const QByteArray path = QFile::encodeName(file());
    bool swapped = false;
    // The change is made between the read and the write: the stand-in for another program.
    changeUsedCodesSetting([&](const QVariant &stored) {
        swapped = QFile::remove(file()) && mkfifo(path.constData(), 0600) == 0;
        return QStringList { QStringLiteral("2") } + stored.toStringList();
    });
    QVERIFY(swapped);
    struct stat status;
    QVERIFY(lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode));
    QCOMPARE(UsedCodes::read(), QStringList());
    QVERIFY(!QFileInfo::exists(file() + QLatin1String(".lock")));
}

void TestUsedCodes::killedAdd_data()
{
    QTest::addColumn<RunAs>("runAs");

    QTest::newRow("as the caller") << RunAs::Caller;
    QTest::newRow("as a player") << RunAs::Unprivileged;
}

// Adds killed at any moment, from before the lock to the write's last step, leave the list whole
// and nothing in the system's temporary folder. What they leave beside the list, the next add
// takes over: a killed launcher's locks, and what QSaveFile itself may leave.
void TestUsedCodes::killedAdd()
{
    QFETCH(RunAs, runAs);

    // A folder the player may use, as the player's own settings folder is.
    QTemporaryDir root;
    const QString home = openFolder(root);
    const QString settings = home + QLatin1String("/Pellucor");
    const QString list = settings + QLatin1String("/VorriskLauncher.conf");
    const QString temporary = home + QLatin1String("/tmp");
    QVERIFY(QDir().mkpath(temporary));
    QVERIFY(QDir().mkpath(settings));
    for (const QString &folder : { temporary, settings })
        QFile::setPermissions(folder, QFile::Permissions(0x7777));
    QVERIFY(writeBytes(list, "[General]\nUsedCodes=1\n"));
    QFile::setPermissions(list, QFile::Permissions(0x6666));

    QString skipped;
    QByteArray error;
    QStringList command = programCommand(QStringLiteral(LEVELCODETOOL),
        { QStringLiteral("remember"), QStringLiteral("--after"), home + QLatin1String("/go") },
        runAs, {}, &skipped, &error);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    QVERIFY2(!command.isEmpty(), error.constData());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    // Each add comes at a launch of its own, later: a lock whose launcher was killed before it
    // wrote its process number into it counts as stale once it is ten seconds old.
    const auto later = [&settings] {
        for (const QString &entry : folderEntries(settings)) {
            QFile left(settings + QLatin1Char('/') + entry);
            if (left.open(QIODevice::ReadWrite)) {
                left.setFileTime(
                    QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            }
        }
    };
    const int rounds = 80;
    for (int round = 0; round < rounds; ++round) {
        later();
        QProcess launcher;
        launcher.setProcessEnvironment(environment);
        launcher.setProgram(command.first());
        launcher.setArguments(command.mid(1) << QStringLiteral("K%1").arg(round));
        launcher.start();
        QVERIFY(launcher.waitForStarted());
        QThread::msleep(50);
        QVERIFY(writeBytes(home + QLatin1String("/go"), QByteArray()));
        // From at once to after the add has ended, a step of 100 microseconds.
        QThread::usleep(round * 100);
        launcher.kill();
        QVERIFY(launcher.waitForFinished(10000));
        QFile::remove(home + QLatin1String("/go"));

        QVERIFY2(folderEntries(temporary).isEmpty(),
            qPrintable(QStringLiteral("round %1 left %2 in TMPDIR")
                           .arg(round)
                           .arg(folderEntries(temporary).join(QStringLiteral(", ")))));
        const QByteArray bytes = readBytes(list);
        QVERIFY2(bytes.startsWith("[General]\nUsedCodes=") && bytes.endsWith('\n'),
            qPrintable(QStringLiteral("round %1: the list holds %2")
                           .arg(round)
                           .arg(QString::fromUtf8(bytes))));
    }

    // The next add, as the same player, works, and takes over what the killed ones left.
    later();
    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProgram(command.first());
    next.setArguments(command.mid(1) << QStringLiteral("after"));
    QVERIFY(writeBytes(home + QLatin1String("/go"), QByteArray()));
    next.start();
    QVERIFY(next.waitForFinished(30000));
    QCOMPARE(next.exitCode(), 0);
    QVERIFY2(readBytes(list).startsWith("[General]\nUsedCodes=after, "),
        qPrintable(folderEntries(settings).join(QStringLiteral(", "))));
    QVERIFY(folderEntries(temporary).isEmpty());
    // Beside the list, only what QSaveFile may leave in its last step: no lock.
    for (const QString &entry : folderEntries(settings)) {
        QVERIFY2(entry == QLatin1String("VorriskLauncher.conf")
                || (entry.startsWith(QLatin1String("VorriskLauncher.conf."))
                    && !entry.contains(QLatin1String("lock"))),
            qPrintable(entry));
    }
}

QTEST_GUILESS_MAIN(TestUsedCodes)
#include "tst_usedcodes.moc"
