// The store's reliability as tables: killed or failing at chosen points, the player's files
// beside it, a full disk, input that is no level-code file. The same kills at random and stores
// at once, again and again, are tst_reliability_loops.
#include "levelcodefile.h"
#include "reliability.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QtTest>

#include <unistd.h>

using namespace TestSupport;
using namespace Reliability;

class TestReliability : public QObject
{
    Q_OBJECT

private slots:
    void interruptedRewrite_data();
    void interruptedRewrite();
    void playersFilesKeepTheirBytes_data();
    void playersFilesKeepTheirBytes();
    void fullDisk_data();
    void fullDisk();
    void nearlyFullNtfs();
    void badInput_data();
    void badInput();

private:
    const QByteArray large = levelCodeFile(largeLines);
    const QByteArray realSize = levelCodeFile(realLines);
};

void TestReliability::interruptedRewrite_data()
{
    // How far into the bytes that change writing stops, and whether the process dies there
    // (SIGXFSZ) or the write fails (EFBIG, as on a full disk) and the process goes on; whether
    // the folder takes no new file, so that the file is written in place; and whether the
    // rewrite makes the file larger (a long code in a file that is already simplified). Written
    // in place, the file is not touched at all where the limit would stop the write: nothing
    // dies, and the rewrite says why.
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("dies");
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("grows");
    // Whether the file is of a real level-code file's size (a few KiB) rather than megabytes.
    QTest::addColumn<bool>("real");

    QTest::newRow("real size: killed halfway") << 0.5 << true << false << false << true;
    QTest::newRow("real size: write fails in the first block")
        << 0.001 << false << false << false << true;
    QTest::newRow("real size: write fails at the last byte")
        << 1.0 << false << false << false << true;
    QTest::newRow("real size, in place: write fails halfway")
        << 0.5 << false << true << false << true;
    QTest::newRow("real size, in place, growing: write fails")
        << 0.5 << false << true << true << true;
    QTest::newRow("killed in the first block") << 0.001 << true << false << false << false;
    QTest::newRow("killed halfway") << 0.5 << true << false << false << false;
    QTest::newRow("killed at the last byte") << 1.0 << true << false << false << false;
    QTest::newRow("write fails in the first block") << 0.001 << false << false << false << false;
    QTest::newRow("write fails at the last byte") << 1.0 << false << false << false << false;
    QTest::newRow("in place: killed halfway") << 0.5 << true << true << false << false;
    QTest::newRow("in place: killed at the last byte") << 1.0 << true << true << false << false;
    QTest::newRow("in place: write fails in the first block")
        << 0.001 << false << true << false << false;
    QTest::newRow("in place: write fails halfway") << 0.5 << false << true << false << false;
    QTest::newRow("real size, in place, growing: killed") << 0.5 << true << true << true << true;
}

void TestReliability::interruptedRewrite()
{
    QFETCH(double, share);
    QFETCH(bool, dies);
    QFETCH(bool, inPlace);
    QFETCH(bool, grows);
    QFETCH(bool, real);
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed");

    // Overwritten, a file grows by a code of 1,000 bytes, and a file of megabytes changes only its
    // code.
    const QByteArray code = grows ? QByteArray(inPlace ? 1000 : 4000, '7') : QByteArray("77");
    const int lines = real ? realLines : largeLines;
    const QByteArray before
        = grows || (inPlace && !real) ? levelCodeFileWith(lines, "12") : levelCodeFile(lines);
    const QByteArray rewritten = levelCodeFileWith(lines, code);
    QTemporaryDir root;
    const QString folder = gameFolder(root, before, inPlace);
    QVERIFY(!folder.isEmpty());
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    const QStringList write = { QStringLiteral("write"), QString::fromLatin1(code) };
    const RunAs runAs = inPlace ? RunAs::Unprivileged : RunAs::Caller;

    // Writing past the file-size limit raises SIGXFSZ; where that is ignored, the write fails.
    const qint64 unchanged = grows ? before.size() : 0;
    const qint64 limit
        = qMax<qint64>(1, unchanged + qint64(share * (rewritten.size() - unchanged - 1)));
    QStringList wrapper = { prlimit, QStringLiteral("--fsize=%1").arg(limit) };
    if (!dies)
        wrapper = QStringList { QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("trap '' XFSZ; exec \"$@\""), QStringLiteral("sh") }
            + wrapper;
    const ToolRun interrupted = runLevelCodeTool(folder, write, runAs, wrapper);
    if (!interrupted.skipped.isEmpty())
        QSKIP(qPrintable(interrupted.skipped));
    const bool died = dies && !inPlace;
    QVERIFY2(died ? interrupted.finished && interrupted.crashed : interrupted.succeeded(),
        interrupted.errors.constData());
    if (!died)
        QCOMPARE(interrupted.output, QByteArray("not stored: size limit\n"));
    QCOMPARE(readBytes(file), before);
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });

    const ToolRun next = runLevelCodeTool(folder, write, runAs);
    QVERIFY2(next.succeeded(), next.errors.constData());
    // Overwritten, a real file of CRLF lines keeps its size: the blanks its line ends lose go
    // before its last line end, where the change ends.
    const qint64 lost = before.size() - rewritten.size();
    QCOMPARE(readBytes(file),
        inPlace && lost > 0 ? rewritten.chopped(1) + QByteArray(int(lost), ' ') + '\n' : rewritten);
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });
}

namespace {

// How another program holds a file beside the level-code file while a store runs.
enum class Hold
{
    Nothing,
    OpenForReading,
    OpenForAppending, // as a log is, without a lock
    FcntlLock, // a POSIX record lock, which flock() does not see
    Flock // as a running store holds its new file
};

} // namespace

Q_DECLARE_METATYPE(Hold)

void TestReliability::playersFilesKeepTheirBytes_data()
{
    // The name beside the level-code file (or beside the file a link in its place leads to).
    QTest::addColumn<QString>("name");
    QTest::addColumn<Hold>("hold");
    // Whether the level-code file is a link to "../shared/zelkor.cfg".
    QTest::addColumn<bool>("linked");
    // Whether the file is the player's and stays; else it is the launcher's leftover, and goes.
    QTest::addColumn<bool>("stays");
    // What the store says. A file of the launcher's own name that another program has open is
    // not taken away from it: the new file cannot have its name, and the wait for the other
    // program ends the store.
    QTest::addColumn<QByteArray>("said");

    const Hold nothing = Hold::Nothing;
    const QByteArray stored("stored: none\n");
    const QByteArray inUse("not stored: in use\n");
    for (const char *suffix : { ".bak", ".old", ".1", ".2", ".orig", ".save", "~", ".swp",
             ".zzzzzzz", ".9999999", ".vorrisk-launcher-new.bak", ".vorrisk-launcher" }) {
        QTest::addRow("%s", suffix)
            << levelCodeFileName + QLatin1String(suffix) << nothing << false << true << stored;
    }
    const QString own = levelCodeFileName + QLatin1String(".vorrisk-launcher-new");
    QTest::newRow("open for reading, no lock") << levelCodeFileName + QLatin1String(".bak")
                                               << Hold::OpenForReading << false << true << stored;
    QTest::newRow("open for appending, no lock")
        << levelCodeFileName + QLatin1String(".log") << Hold::OpenForAppending << false << true
        << stored;
    QTest::newRow("the launcher's name, open for reading")
        << own << Hold::OpenForReading << false << true << inUse;
    QTest::newRow("the launcher's name, open for appending")
        << own << Hold::OpenForAppending << false << true << inUse;
    QTest::newRow("the launcher's name, fcntl lock")
        << own << Hold::FcntlLock << false << true << inUse;
    QTest::newRow("the launcher's name, held by a running store")
        << own << Hold::Flock << false << true << inUse;
    QTest::newRow("through a link: .bak beside its target")
        << QStringLiteral("zelkor.cfg.bak") << nothing << true << true << stored;
    QTest::newRow("through a link: .old beside its target")
        << QStringLiteral("zelkor.cfg.old") << nothing << true << true << stored;
    // What a killed store left, and nobody holds: the next store takes its name.
    QTest::newRow("the launcher's leftover goes") << own << nothing << false << false << stored;
    QTest::newRow("through a link: the launcher's leftover beside its target goes")
        << QStringLiteral("zelkor.cfg.vorrisk-launcher-new") << nothing << true << false << stored;
}

// A store changes the level-code file and nothing else: a file beside it is the player's,
// whatever its name, unless it is exactly what a killed store leaves, and nobody has it open.
void TestReliability::playersFilesKeepTheirBytes()
{
    QFETCH(QString, name);
    QFETCH(Hold, hold);
    QFETCH(bool, linked);
    QFETCH(bool, stays);
    QFETCH(QByteArray, said);
    const QByteArray stored("stored: none\n");

    QTemporaryDir root;
    const QString folder = gameFolder(root, realSize, false);
    QVERIFY(!folder.isEmpty());
    QString besideFolder = folder;
    if (linked) {
        besideFolder = root.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(besideFolder));
        const QString target = besideFolder + QLatin1String("/zelkor.cfg");
        QVERIFY(QFile::rename(folder + QLatin1Char('/') + levelCodeFileName, target));
        QVERIFY(QFile::link(
            QStringLiteral("../shared/zelkor.cfg"), folder + QLatin1Char('/') + levelCodeFileName));
    }
    const QString beside = besideFolder + QLatin1Char('/') + name;
    const QByteArray mine("the player's own\n");
    QVERIFY(writeBytes(beside, mine));

    QProcess holder;
    if (hold != Hold::Nothing) {
        QString script;
        switch (hold) {
        case Hold::OpenForReading:
            script = QStringLiteral("exec 3<\"$1\"; echo held; sleep 60");
            break;
        case Hold::OpenForAppending:
            script = QStringLiteral("exec 3>>\"$1\"; echo held; sleep 60; echo later >&3");
            break;
        case Hold::FcntlLock:
            script
                = QStringLiteral("exec python3 -c 'import fcntl, sys, time; f = open(sys.argv[1], "
                                 "\"a\"); fcntl.lockf(f, fcntl.LOCK_EX); print(\"held\", "
                                 "flush=True); time.sleep(60)' \"$1\"");
            break;
        case Hold::Flock:
            script = QStringLiteral("exec flock -x \"$1\" sh -c 'echo held; sleep 60'");
            break;
        case Hold::Nothing:
            break;
        }
        holder.start(
            QStringLiteral("sh"), { QStringLiteral("-c"), script, QStringLiteral("sh"), beside });
        // The line may come in more than one piece on a busy machine.
        QByteArray said;
        while (!said.endsWith('\n') && holder.waitForReadyRead(30000))
            said += holder.readAllStandardOutput();
        QCOMPARE(said, QByteArray("held\n"));
    }
    QStringList entries = folderEntries(besideFolder);

    RUN_TOOL(written, RunAs::Caller, folder, { QStringLiteral("write"), QStringLiteral("77") });
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(written.output, said);
    QCOMPARE(
        readCodeInFile(folder).code, said == stored ? QStringLiteral("77") : QStringLiteral("12"));
    if (stays) {
        QCOMPARE(readBytes(beside), mine);
    } else {
        QVERIFY(!QFileInfo::exists(beside));
        entries.removeOne(name);
    }
    QCOMPARE(folderEntries(besideFolder), entries);
}

void TestReliability::fullDisk_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    // What the rewrite says. Overwritten, the room a larger file needs is set aside before the
    // first byte changes.
    QTest::addColumn<QByteArray>("said");

    const QByteArray real = levelCodeFileWith(realLines, "12");
    const QByteArray big = levelCodeFileWith(12000, "12");
    const QString longCode(maxCodeLength, QLatin1Char('7'));
    const QByteArray noRoom("not stored: no room\n");
    QTest::newRow("real size, new file") << false << real << QStringLiteral("77") << noRoom;
    QTest::newRow("real size, in place, growing")
        << true << real << QStringLiteral("12") + QString(5000, QLatin1Char('7')) << noRoom;
    // A file of 4000 bytes has room for 96 more in its last 4 KiB block, one of 4096 none.
    QTest::newRow("in place, growth partly fits")
        << true << simplifiedFileOfSize(4000)
        << QStringLiteral("12") + QString(200, QLatin1Char('7')) << noRoom;
    QTest::newRow("in place, growth crosses a 4 KiB block")
        << true << simplifiedFileOfSize(4096) << QStringLiteral("1234567") << noRoom;
    QTest::newRow("large, new file") << false << big << longCode << noRoom;
    QTest::newRow("large, in place") << true << big << longCode << noRoom;
}

// A small file system that is full: the rewrite, which needs more room, stores nothing, says
// so, and leaves the file as it was, with nothing beside it.
void TestReliability::fullDisk()
{
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QByteArray, said);
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty() || geteuid() != 0)
        QSKIP("needs root and unshare (util-linux) to mount a small file system of its own");

    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString input = root.filePath(QStringLiteral("before"));
    const QString output = root.filePath(QStringLiteral("after"));
    const QString entries = root.filePath(QStringLiteral("entries"));
    QVERIFY(writeBytes(input, before));

    QString skipped;
    QByteArray error;
    // Only a player cannot add files to a folder they may not write to; root keeps the file's
    // owner in a new file.
    const QStringList tool = levelCodeToolCommand({ QStringLiteral("write"), code },
        inPlace ? RunAs::Unprivileged : RunAs::Caller, {}, &skipped, &error);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    QVERIFY2(!tool.isEmpty(), error.constData());

    QProcess process;
    process.start(unshare,
        QStringList { QStringLiteral("-m"), QStringLiteral("--propagation"),
            QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral(FULL_DISK_SCRIPT),
            folder, inPlace ? QStringLiteral("755") : QStringLiteral("777"), input, output,
            entries }
            + tool);
    QVERIFY(process.waitForFinished(120000));
    if (process.exitCode() == 77)
        QSKIP("cannot mount a tmpfs here");
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
        process.readAllStandardError().constData());
    QCOMPARE(process.readAllStandardOutput(), said);
    QCOMPARE(readBytes(output), before);
    QCOMPARE(QString::fromUtf8(readBytes(entries)).split(QLatin1Char('\n')),
        QStringList({ levelCodeFileName, QStringLiteral("filler"), QString() }));
}

// NTFS through FUSE sets no room aside, and writes what fits of a larger write: a file written
// in place that would grow past the room left is refused before any byte changes, rather than
// written in part.
void TestReliability::nearlyFullNtfs()
{
    if (geteuid() != 0)
        QSKIP("needs root, to mount a file system");
    QTemporaryDir root;
    QVERIFY(QFile::setPermissions(root.path(), QFile::Permissions(0x7755)));
    NtfsImage image(root.path());
    if (!image.mounted)
        QSKIP(qPrintable(image.why));
    QVERIFY(QFile::setPermissions(image.mountPoint, QFile::Permissions(0x7755)));
    // Only root may add files to the game's folder: the player's store writes in place.
    const QString folder = image.mountPoint + QLatin1String("/game");
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    const QByteArray before = levelCodeFileWith(realLines, "12");
    QVERIFY(writeBytes(file, before));
    QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6666)));
    // The tool's copy beside the folder is made before the disk fills up.
    RUN_TOOL(read, RunAs::Unprivileged, folder, { QStringLiteral("read") });
    QCOMPARE(read.output, QByteArray("12\n"));

    // Full, but for 8 KiB: less than the code needs, more than one write could be refused.
    QFile filler(image.mountPoint + QLatin1String("/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(64 * 1024, '\0');
    while (filler.write(block) == block.size()) { }
    filler.close();
    QVERIFY(filler.resize(filler.size() - 8192));

    RUN_TOOL(written, RunAs::Unprivileged, folder,
        { QStringLiteral("write"), QString(40000, QLatin1Char('7')) });
    QCOMPARE(written.output, QByteArray("not stored: no room\n"));
    QCOMPARE(readBytes(file), before);
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });
}

void TestReliability::badInput_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    // The file after a rewrite with the code 77.
    QTest::addColumn<QByteArray>("after");

    QByteArray random(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(20261215);
    for (char &c : random)
        c = char(generator.bounded(256));
    // A file without a level-code line is left as it was, byte for byte.
    QTest::newRow("random bytes") << random << QString() << random;

    const QByteArray zeros(1000, '\0');
    QTest::newRow("zero bytes") << zeros << QString() << zeros;

    const QByteArray longLine(1000 * 1000, 'x');
    QTest::newRow("1 MB single line")
        << "zelkor 5\n" + longLine << QStringLiteral("5") << "zelkor 77\n" + longLine + '\n';
    // No level code is that long: it reads as none, and a store replaces it.
    QTest::newRow("1 MB code") << "zelkor " + longLine << QString() << QByteArray("zelkor 77\n");
    // No level-code file is that large: it reads as no code and is left alone.
    const QByteArray tooLarge = "zelkor 5\n" + QByteArray(2 * 1024 * 1024, 'x');
    QTest::newRow("2 MiB file") << tooLarge << QString() << tooLarge;

    QTest::newRow("invalid utf-8") << QByteArray("zelkor \xC3\x28\xFF\n")
                                   << QStringLiteral("\u00C3(\u00FF") << QByteArray("zelkor 77\n");
    // A carriage return alone ends a line, as on old Macs.
    QTest::newRow("lone cr") << QByteArray("a\rb\rzelkor 5\r") << QStringLiteral("5")
                             << QByteArray("a\nb\nzelkor 77\n");
    QTest::newRow("lone cr before the line")
        << QByteArray("\rzelkor 5\r") << QStringLiteral("5") << QByteArray("\nzelkor 77\n");
}

// Every row runs the tool in a process of its own, as a player without privileges would, so
// that a crash or a hang shows as a failed row.
void TestReliability::badInput()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);

    QTemporaryDir root;
    const QString folder = gameFolder(root, content, false);
    QVERIFY(!folder.isEmpty());
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;

    RUN_TOOL(read, RunAs::Unprivileged, folder, { QStringLiteral("read") });
    QCOMPARE(QString::fromUtf8(read.output), code + QLatin1Char('\n'));
    RUN_TOOL(
        written, RunAs::Unprivileged, folder, { QStringLiteral("write"), QStringLiteral("77") });

    // The player's store of the player's file replaces it.
    const QByteArray rewritten = readBytes(file);
    QVERIFY2(rewritten == after, rewritten.left(200).constData());
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });
}

QTEST_GUILESS_MAIN(TestReliability)
#include "tst_reliability.moc"
