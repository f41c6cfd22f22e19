#include "levelcodefile.h"
#include "testsupport.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace TestSupport;

namespace {

// A configuration file of several megabytes with the level-code line in the middle.
QByteArray largeLevelCodeFile()
{
    QByteArray data;
    const int lines = 200000;
    for (int i = 0; i < lines; ++i)
        data += i == lines / 2 ? QByteArray("  zelkor   12\r\n")
                               : "  cycles" + QByteArray::number(i) + "  =  max\r\n";
    return data;
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// The bytes that are not whitespace to QString::simplified() when read as Latin-1.
QByteArray withoutLatin1Spaces(const QByteArray &bytes)
{
    QByteArray kept;
    for (const char c : bytes) {
        if (!QChar::fromLatin1(c).isSpace())
            kept += c;
    }
    return kept;
}

enum class Setup
{
    File,
    Missing,
    Directory,
    ReadOnly,
    Unreadable,
    Symlink
};
enum class Outcome
{
    Bytes,
    Unchanged,
    SameNonBlankBytes,
    StillDirectory
};

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Outcome)

class TestReliability : public QObject
{
    Q_OBJECT

private slots:
    void interruptedRewrite_data();
    void interruptedRewrite();
    void badInput_data();
    void badInput();

private:
    const QByteArray large = largeLevelCodeFile();
};

void TestReliability::interruptedRewrite_data()
{
    // How far into the new file's bytes writing stops, and whether the process dies there
    // (SIGXFSZ) or the write fails (EFBIG, as on a full disk) and the process goes on.
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("dies");

    QTest::newRow("killed in the first block") << 0.001 << true;
    QTest::newRow("killed halfway") << 0.5 << true;
    QTest::newRow("killed at the last byte") << 1.0 << true;
    QTest::newRow("write fails in the first block") << 0.001 << false;
    QTest::newRow("write fails at the last byte") << 1.0 << false;
}

void TestReliability::interruptedRewrite()
{
    QFETCH(double, share);
    QFETCH(bool, dies);
    const QString prlimit = QStandardPaths::findExecutable(QStringLiteral("prlimit"));
    if (prlimit.isEmpty())
        QSKIP("prlimit (util-linux) is not installed");

    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    const QStringList write = { QStringLiteral("write"), QStringLiteral("77") };
    QVERIFY(writeBytes(file, large));
    const ToolRun full = runLevelCodeTool(folder, write);
    QVERIFY2(full.succeeded(), full.errors.constData());
    const QByteArray rewritten = readBytes(file);
    QVERIFY(rewritten.contains("\nzelkor 77\n"));
    QCOMPARE(rewritten.count('\n'), large.count('\n'));
    QVERIFY(writeBytes(file, large));

    // Writing past the file-size limit raises SIGXFSZ; where that is ignored, the write fails.
    const qint64 limit = qMax<qint64>(1, qint64(share * (rewritten.size() - 1)));
    QStringList wrapper = { prlimit, QStringLiteral("--fsize=%1").arg(limit) };
    if (!dies)
        wrapper = QStringList { QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("trap '' XFSZ; exec \"$@\""), QStringLiteral("sh") }
            + wrapper;
    const ToolRun interrupted = runLevelCodeTool(folder, write, RunAs::Caller, wrapper);
    QVERIFY2(dies ? interrupted.finished && interrupted.crashed : interrupted.succeeded(),
        interrupted.errors.constData());
    QVERIFY(readBytes(file) == large);
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });

    const ToolRun next = runLevelCodeTool(folder, write);
    QVERIFY2(next.succeeded(), next.errors.constData());
    QVERIFY(readBytes(file) == rewritten);
    QCOMPARE(folderEntries(folder), QStringList { levelCodeFileName });
}

void TestReliability::badInput_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    QTest::addColumn<Outcome>("outcome");
    // The file after a rewrite with the code 77, where the outcome is Outcome::Bytes.
    QTest::addColumn<QByteArray>("after");

    QByteArray random(64 * 1024, Qt::Uninitialized);
    QRandomGenerator generator(20261215);
    for (char &c : random)
        c = char(generator.bounded(256));
    QTest::newRow("random bytes") << Setup::File << random << QString()
                                  << Outcome::SameNonBlankBytes << QByteArray();

    const QByteArray zeros(1000, '\0');
    QTest::newRow("zero bytes") << Setup::File << zeros << QString() << Outcome::Bytes
                                << zeros + '\n';

    const QByteArray longLine(10 * 1024 * 1024, 'x');
    QTest::newRow("10 MB single line")
        << Setup::File << "zelkor 5\n" + longLine << QStringLiteral("5") << Outcome::Bytes
        << "zelkor 77\n" + longLine + '\n';
    QTest::newRow("10 MB code") << Setup::File << "zelkor " + longLine
                                << QString::fromLatin1(longLine) << Outcome::Bytes
                                << QByteArray("zelkor 77\n");

    QTest::newRow("invalid utf-8")
        << Setup::File << QByteArray("zelkor \xC3\x28\xFF\n") << QStringLiteral("\u00C3(\u00FF")
        << Outcome::Bytes << QByteArray("zelkor 77\n");
    QTest::newRow("utf-8 byte-order mark")
        << Setup::File << QByteArray("\xEF\xBB\xBFzelkor 5\n") << QStringLiteral("5")
        << Outcome::Bytes << QByteArray("\xEF\xBB\xBFzelkor 77\n");
    QTest::newRow("utf-16 byte-order mark") << Setup::File
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "5\0\n",
                                                   20)
                                            << QStringLiteral("5") << Outcome::Bytes
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "7\0"
                                                          "7\0\n",
                                                   22);
    QTest::newRow("crlf") << Setup::File << QByteArray("a\r\nzelkor 5\r\n") << QStringLiteral("5")
                          << Outcome::Bytes << QByteArray("a\nzelkor 77\n");
    QTest::newRow("lone cr") << Setup::File << QByteArray("a\rb\rzelkor 5\r") << QString()
                             << Outcome::Bytes << QByteArray("a b zelkor 5\n");
    QTest::newRow("lone cr before the line")
        << Setup::File << QByteArray("\rzelkor 5\r") << QStringLiteral("5") << Outcome::Bytes
        << QByteArray("zelkor 77\n");
    QTest::newRow("directory") << Setup::Directory << QByteArray() << QString()
                               << Outcome::StillDirectory << QByteArray();
    QTest::newRow("read-only file") << Setup::ReadOnly << QByteArray("zelkor 5\n")
                                    << QStringLiteral("5") << Outcome::Unchanged << QByteArray();
    QTest::newRow("unreadable file") << Setup::Unreadable << QByteArray("zelkor 5\n") << QString()
                                     << Outcome::Unchanged << QByteArray();
    QTest::newRow("symlinked file")
        << Setup::Symlink << QByteArray("zelkor 5\n") << QStringLiteral("5") << Outcome::Bytes
        << QByteArray("zelkor 77\n");
    QTest::newRow("empty file") << Setup::File << QByteArray() << QString() << Outcome::Bytes
                                << QByteArray();
    QTest::newRow("missing file") << Setup::Missing << QByteArray() << QString() << Outcome::Bytes
                                  << QByteArray();
}

// Every row runs the tool in a process of its own, as a player without privileges would, so
// that a crash or a hang shows as a failed row.
void TestReliability::badInput()
{
    QFETCH(Setup, setup);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QFETCH(Outcome, outcome);
    QFETCH(QByteArray, after);

    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString path = folder + QLatin1Char('/') + levelCodeFileName;
    QString file = path;
    switch (setup) {
    case Setup::Missing:
        break;
    case Setup::Directory:
        QVERIFY(QDir().mkdir(path));
        break;
    case Setup::Symlink:
        file = folder + QLatin1String("/real.conf");
        QVERIFY(QFile::link(QStringLiteral("real.conf"), path));
        Q_FALLTHROUGH();
    default:
        QVERIFY(writeBytes(file, content));
        const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        const QFile::Permissions writable
            = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
        QVERIFY(QFile::setPermissions(file,
            setup == Setup::ReadOnly         ? readable
                : setup == Setup::Unreadable ? writable
                                             : readable | writable));
    }

    RUN_UNPRIVILEGED(read, folder, { QStringLiteral("read") });
    QCOMPARE(QString::fromUtf8(read.output), code + QLatin1Char('\n'));
    RUN_UNPRIVILEGED(written, folder, { QStringLiteral("write"), QStringLiteral("77") });

    switch (outcome) {
    case Outcome::Bytes:
        QVERIFY(readBytes(file) == after);
        break;
    case Outcome::Unchanged:
        QVERIFY(readBytes(file) == content);
        break;
    case Outcome::SameNonBlankBytes: {
        const QByteArray rewritten = readBytes(file);
        QCOMPARE(rewritten.count('\n'), content.count('\n') + (content.endsWith('\n') ? 0 : 1));
        QVERIFY(withoutLatin1Spaces(rewritten) == withoutLatin1Spaces(content));
        break;
    }
    case Outcome::StillDirectory:
        QVERIFY(QFileInfo(path).isDir());
        break;
    }
    if (setup == Setup::Symlink)
        QVERIFY(QFileInfo(path).isSymLink());
    QVERIFY(!QFileInfo(path).isFile() || folderEntries(folder).size() <= 2);
}

QTEST_GUILESS_MAIN(TestReliability)
#include "tst_reliability.moc"
