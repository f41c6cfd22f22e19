// The store killed at random and two stores at once, again and again. What they find lies in
// the order of the system calls, which every build makes alike, so that one build's run is
// enough; the store's tables are tst_reliability.
#include "levelcodefile.h"
#include "reliability.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;
using namespace Reliability;

class TestReliabilityLoops : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandom_data();
    void killedAtRandom();
    void concurrentRewrites_data();
    void concurrentRewrites();
};

void TestReliabilityLoops::killedAtRandom_data()
{
    // Whether the folder takes no new file, so that the file is written in place (by a player,
    // in root's folder); whether the store is the player's, of the player's own file; whether
    // the file system is NTFS, which has no unnamed files; how many lines the file has; whether
    // the codes have one length, so that the file keeps its size.
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("player");
    QTest::addColumn<bool>("ntfs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("sameLength");

    QTest::newRow("replacing, real size") << false << false << false << realLines << false;
    QTest::newRow("replacing, the player, real size")
        << false << true << false << realLines << false;
    QTest::newRow("replacing, large") << false << false << false << largeLines << false;
    QTest::newRow("in place, real size") << true << true << false << realLines << false;
    // Over a page, the change within one: one write of the system, which a kill makes whole.
    QTest::newRow("in place, 8 KiB, codes of one length") << true << true << false << 500 << true;
    QTest::newRow("replacing, NTFS, real size") << false << false << true << realLines << false;
    QTest::newRow("replacing, the player, NTFS, real size")
        << false << true << true << realLines << false;
    QTest::newRow("replacing, NTFS, large") << false << false << true << largeLines << false;
    QTest::newRow("in place, NTFS, real size") << true << true << true << realLines << false;
}

// The shipped program's store, killed at random moments again and again: each time the file is
// the old one or the new one, whole, and once the next store has run, the folder holds the file
// and nothing else. The code changes length each time, so that the file grows and shrinks, where
// the row does not keep it to one length.
void TestReliabilityLoops::killedAtRandom()
{
    QFETCH(bool, inPlace);
    QFETCH(bool, player);
    QFETCH(bool, ntfs);
    QFETCH(int, lines);
    QFETCH(bool, sameLength);
    if ((player || ntfs) && geteuid() != 0)
        QSKIP("needs root, to mount a file system or to set up files of another account");

    QTemporaryDir root;
    QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7755)));
    std::unique_ptr<NtfsImage> image;
    QString parent = root.path();
    if (ntfs) {
        image = std::make_unique<NtfsImage>(root.path());
        if (!image->mounted)
            QSKIP(qPrintable(image->why));
        parent = image->mountPoint;
        QVERIFY(QFile::setPermissions(parent, QFile::Permissions(0x7755)));
    }
    const QString folder = parent + QLatin1String("/game");
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    QVERIFY(QDir().mkdir(folder));
    QByteArray current = levelCodeFileWith(lines, "12");
    QVERIFY(FilePlace::file(file, current));
    if (player && !inPlace)
        QVERIFY(FilePlace::ownedByPlayer(file));
    QVERIFY(QFile::setPermissions(
        folder, inPlace ? QFile::Permissions(0x7755) : QFile::Permissions(0x7777)));

    // The program runs from a copy beside the folder's parent, where the player may run it.
    const QString launcher = QFileInfo(QStringLiteral(LEVELCODETOOL))
                                 .dir()
                                 .filePath(QStringLiteral("../vorrisk-launcher"));
    QString skipped;
    QByteArray error;
    const auto command = [&](const QString &code) {
        return programCommand(launcher, { QStringLiteral("--store-level-code"), folder, code },
            player ? RunAs::Unprivileged : RunAs::Caller, {}, &skipped, &error);
    };
    const auto store = [&](const QString &code, int killAfterMicroseconds) {
        QStringList arguments = command(code);
        QProcess process;
        process.setProgram(arguments.takeFirst());
        process.setArguments(arguments);
        process.start();
        if (killAfterMicroseconds >= 0) {
            QThread::usleep(ulong(killAfterMicroseconds));
            process.kill();
        }
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QVERIFY2(!command(QStringLiteral("1")).isEmpty(), error.constData());
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));

    // Kills fall anywhere within the time a store takes.
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(store(QStringLiteral("12"), -1), 0);
    const qint64 storeMicroseconds = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);

    const int rounds = lines > 1000 ? 40 : 100;
    QRandomGenerator random(20261216);
    int broken = 0;
    int leftOver = 0;
    int stillOld = 0;
    QByteArray firstBroken;
    QStringList firstLeftOver;
    // Written in place, the file keeps its size, and grows no larger than its largest content:
    // a shorter code is followed by blanks up to that size, on its own line.
    qint64 largest = current.size();
    for (int round = 0; round < rounds; ++round) {
        const QByteArray code = round % 2 ? QByteArray("1") : QByteArray(sameLength ? 1 : 300, '7');
        const QByteArray stored = levelCodeFileWith(lines, code);
        largest = qMax<qint64>(largest, stored.size());
        const QByteArray made = inPlace
            ? levelCodeFileWith(lines, code + QByteArray(int(largest - stored.size()), ' '))
            : stored;
        store(QString::fromLatin1(code), random.bounded(int(storeMicroseconds * 5 / 4)));
        const QByteArray killed = readBytes(file);
        if (killed == current)
            ++stillOld;
        else if (killed != made && broken++ == 0)
            firstBroken = killed.left(300);

        QCOMPARE(store(QString::fromLatin1(code), -1), 0);
        const QStringList entries = folderEntries(folder);
        if (entries != QStringList { levelCodeFileName } && leftOver++ == 0)
            firstLeftOver = entries;
        current = readBytes(file);
        QVERIFY2(current == made, current.left(300).constData());
    }
    qInfo("%d of %d stores killed before they changed the file", stillOld, rounds);
    QVERIFY2(broken == 0,
        qPrintable(QStringLiteral("%1 of %2 kills left a broken file, the first: %3")
                       .arg(broken)
                       .arg(rounds)
                       .arg(QString::fromLatin1(firstBroken))));
    QVERIFY2(leftOver == 0,
        qPrintable(QStringLiteral("%1 of %2 next stores left other files, the first time: %3")
                       .arg(leftOver)
                       .arg(rounds)
                       .arg(firstLeftOver.join(QStringLiteral(", ")))));
}

void TestReliabilityLoops::concurrentRewrites_data()
{
    QTest::addColumn<bool>("inPlace");

    QTest::newRow("new file") << false;
    QTest::newRow("in place") << true;
}

// Two launchers rewrite the same file at once, over and over: each time the file ends up as
// one of them wrote it, never mixed, cut short or empty.
void TestReliabilityLoops::concurrentRewrites()
{
    QFETCH(bool, inPlace);

    // Overwritten, a real file's size; the long code makes the file larger than it was.
    const int lines = inPlace ? realLines : 20000;
    const QByteArray before = levelCodeFile(lines);
    const QString codes[]
        = { QString(inPlace ? 1000 : 3000, QLatin1Char('A')), QStringLiteral("B") };
    const QByteArray longer = levelCodeFileWith(lines, codes[0].toLatin1());
    const QByteArray shorter = levelCodeFileWith(lines, codes[1].toLatin1());
    // Overwritten, the short code after the long one is followed by blanks up to the long one's
    // size; the long one after the short one leaves it as replaced.
    const QByteArray results[] = { longer,
        inPlace
            ? levelCodeFileWith(lines, "B" + QByteArray(int(longer.size() - shorter.size()), ' '))
            : shorter };
    const RunAs runAs = inPlace ? RunAs::Unprivileged : RunAs::Caller;

    QTemporaryDir root;
    const QString folder = gameFolder(root, before, inPlace);
    QVERIFY(!folder.isEmpty());
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    int mixed = 0;
    QByteArray firstMixed;
    for (int round = 0; round < 50; ++round) {
        QVERIFY(writeBytes(file, before));
        QProcess writers[2];
        for (int i = 0; i < 2; ++i) {
            QString skipped;
            QByteArray error;
            QStringList command = levelCodeToolCommand(
                { QStringLiteral("write"), codes[i] }, runAs, {}, &skipped, &error);
            if (!skipped.isEmpty())
                QSKIP(qPrintable(skipped));
            QVERIFY2(!command.isEmpty(), error.constData());
            writers[i].setWorkingDirectory(folder);
            writers[i].start(command.takeFirst(), command);
        }
        for (QProcess &writer : writers) {
            QVERIFY(writer.waitForFinished(60000));
            QCOMPARE(writer.exitCode(), 0);
        }
        const QByteArray after = readBytes(file);
        if (after != results[0] && after != results[1] && mixed++ == 0)
            firstMixed = after.left(200);
        QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });
    }
    QVERIFY2(mixed == 0,
        qPrintable(QStringLiteral("%1 of 50 rounds left a mixed file, the first starting: %2")
                       .arg(mixed)
                       .arg(QString::fromLatin1(firstMixed))));
}

QTEST_GUILESS_MAIN(TestReliabilityLoops)
#include "tst_reliability_loops.moc"
