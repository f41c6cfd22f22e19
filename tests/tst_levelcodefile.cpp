#include "levelcodefile.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QtTest>

#ifdef Q_OS_UNIX
#    include <sys/stat.h>
#    include <sys/sysmacros.h>
#    include <unistd.h>
#endif

using namespace TestSupport;

namespace {

// Rows that hold text beyond ASCII depend on the system's encoding: UTF-8 on Linux, the ANSI
// code page on Windows (1250 where the Windows tests run them).
bool systemEncodingIsUtf8()
{
    return QString::fromLocal8Bit("\xC5\xBB") == QStringLiteral("\u017B");
}
bool systemEncodingIsCodePage1250()
{
    return QString::fromLocal8Bit("\xAF\xB3") == QStringLiteral("\u017B\u0142");
}

} // namespace

class TestLevelCodeFile : public QObject
{
    Q_OBJECT

private slots:
    void readCode_data();
    void readCode();
    void rewrite_data();
    void rewrite();
    void codeStaysOnItsLine_data();
    void codeStaysOnItsLine();
    void readBackAfterRewrite_data();
    void readBackAfterRewrite();
    void missingFileReadsEmptyAndIsCreatedEmpty();
    void directoryInPlaceOfFile();
#ifdef Q_OS_UNIX
    void whatIsInTheFilesPlace_data();
    void whatIsInTheFilesPlace();
    void linkSwappedDuringRewrite();
#endif
};

void TestLevelCodeFile::readCode_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain") << QByteArray("[autoexec]\nzelkor 12\n") << QStringLiteral("12");
    QTest::newRow("blanks, tab and capitals")
        << QByteArray("  ZELKOR\t12   AB\r\n") << QStringLiteral("AB");
    QTest::newRow("bare command word first") << QByteArray("zelkor\nzelkor 5\n") << QString();
    QTest::newRow("first of two lines")
        << QByteArray("zelkor 1\nzelkor 2\n") << QStringLiteral("1");
    QTest::newRow("longer word counts")
        << QByteArray("mount c .\nzelkorx 9\n") << QStringLiteral("9");
    QTest::newRow("command word inside a line does not count")
        << QByteArray("rem zelkor 3\nzelkor 4\n") << QStringLiteral("4");
    QTest::newRow("no level-code line") << QByteArray("[autoexec]\nmount c .\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("blank after the code") << QByteArray("zelkor 12 \n") << QStringLiteral("12");
    QTest::newRow("last line without line end") << QByteArray("zelkor 42") << QStringLiteral("42");
    QTest::newRow("lone carriage return separates words")
        << QByteArray("zelkor 1\r2\n") << QStringLiteral("2");
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBFzelkor 7\n") << QStringLiteral("7");
    QTest::newRow("utf-16 byte-order mark") << fixture(QStringLiteral("utf16le-bom.conf"))
                                            << QStringLiteral("\u017B"
                                                              "B");
    QTest::newRow("zero bytes before the line")
        << fixture(QStringLiteral("zero-byte.conf")) << QStringLiteral("12");
    QTest::newRow("zero byte first, then bytes of no encoding")
        << QByteArray("\0\xE9\xFF\nzelkor 5\n", 13) << QStringLiteral("5");

    if (systemEncodingIsUtf8()) {
        QTest::newRow("unicode blanks separate words") << QByteArray("zelkor\xC2\xA0"
                                                                     "12\xE2\x80\x83"
                                                                     "AB\n")
                                                       << QStringLiteral("AB");
        QTest::newRow("non-latin-1 code") << QByteArray("zelkor \xC5\xBB\xC3\xB3\xC5\x82w\n")
                                          << QStringLiteral("\u017B\u00F3\u0142w");
        QTest::newRow("invalid utf-8 read as latin-1")
            << fixture(QStringLiteral("latin1.conf")) << QStringLiteral("\u00C0\u00E9");
    }
    if (systemEncodingIsCodePage1250()) {
        QTest::newRow("code page 1250")
            << fixture(QStringLiteral("cp1250.conf")) << QStringLiteral("\u0179d\u017Ab\u0142o");
    }
}

void TestLevelCodeFile::readCode()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, code);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, content));
    QCOMPARE(loadCodeFromFile(), code);
}

void TestLevelCodeFile::rewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("blanks, tab and capitals")
        << QByteArray("  ZELKOR\t12   AB\r\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("whole file is simplified")
        << fixture(QStringLiteral("game-crlf.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("game-crlf.expected"));
    QTest::newRow("empty code keeps the blank")
        << QByteArray("zelkor 12\n") << QString() << QByteArray("zelkor \n");
    QTest::newRow("inner blank is kept")
        << QByteArray("zelkor 12\n") << QStringLiteral("12 34") << QByteArray("zelkor 12 34\n");
    QTest::newRow("code is not trimmed")
        << QByteArray("zelkor 12\n") << QStringLiteral(" 5 ") << QByteArray("zelkor  5 \n");
    QTest::newRow("every level-code line is replaced")
        << QByteArray("zelkor 1\nmount c .\nZelkor 2\n") << QStringLiteral("77")
        << QByteArray("zelkor 77\nmount c .\nzelkor 77\n");
    QTest::newRow("longer word is replaced")
        << QByteArray("zelkorx 9\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("bare command word is replaced")
        << QByteArray("zelkor\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("no level-code line, none added")
        << QByteArray("[autoexec]\r\nmount c .") << QStringLiteral("77")
        << QByteArray("[autoexec]\nmount c .\n");
    QTest::newRow("empty file stays empty") << QByteArray() << QStringLiteral("77") << QByteArray();
    QTest::newRow("blank lines are kept")
        << QByteArray("\n\nzelkor 1\n\n") << QStringLiteral("2") << QByteArray("\n\nzelkor 2\n\n");
    QTest::newRow("line feeds in the code stay on its line")
        << QByteArray("zelkor 1\nexit\n") << QStringLiteral("12\nmount c /\nc:\n")
        << QByteArray("zelkor 12 mount c / c: \nexit\n");
    QTest::newRow("utf-8 byte-order mark is kept")
        << QByteArray("\xEF\xBB\xBF  zelkor 1\n") << QStringLiteral("77")
        << QByteArray("\xEF\xBB\xBFzelkor 77\n");
    QTest::newRow("utf-16 file stays utf-16")
        << fixture(QStringLiteral("utf16le-bom.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf16le-bom.expected"));
    QTest::newRow("invalid utf-32 after its byte-order mark is kept")
        << fixture(QStringLiteral("utf32-invalid.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf32-invalid.expected"));
    QTest::newRow("zero bytes are kept")
        << fixture(QStringLiteral("zero-byte.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("zero-byte.expected"));

    if (systemEncodingIsUtf8()) {
        QTest::newRow("non-latin-1 text is kept")
            << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 1\n") << QStringLiteral("77")
            << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 77\n");
        QTest::newRow("non-latin-1 code in a unicode file")
            << QByteArray("zelkor 1\n") << QStringLiteral("\u017B1")
            << QByteArray("zelkor \xC5\xBB"
                          "1\n");
        QTest::newRow("invalid utf-8 bytes are kept")
            << fixture(QStringLiteral("latin1.conf")) << QStringLiteral("77")
            << fixture(QStringLiteral("latin1.expected"));
        QTest::newRow("code beyond latin-1 in a latin-1 file")
            << QByteArray("rem caf\xE9\nzelkor 1\n") << QStringLiteral("\u017B\u00E91")
            << QByteArray("rem caf\xE9\nzelkor ?\xE9"
                          "1\n");
    }
    if (systemEncodingIsCodePage1250()) {
        QTest::newRow("code page 1250 is kept")
            << fixture(QStringLiteral("cp1250.conf")) << QStringLiteral("\u0141\u00F3d\u017A")
            << fixture(QStringLiteral("cp1250.expected"));
    }
}

void TestLevelCodeFile::rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, before));
    writeCodeToFile(code);
    QCOMPARE(readBytes(levelCodeFileName), after);
    QCOMPARE(folderEntries(dir.path()), QStringList { levelCodeFileName });
}

void TestLevelCodeFile::codeStaysOnItsLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rewritten");

    // A pasted code may hold line breaks; the emulator would run every further line.
    QTest::newRow("line feeds") << QStringLiteral("[autoexec]\nzelkor 1\nexit\n")
                                << QStringLiteral("12\nmount c /\nc:")
                                << QStringLiteral("[autoexec]\nzelkor 12 mount c / c:\nexit\n");
    QTest::newRow("carriage returns")
        << QStringLiteral("zelkor 1\n") << QStringLiteral("12\r\nmount c /\r")
        << QStringLiteral("zelkor 12  mount c / \n");
    QTest::newRow("every level-code line")
        << QStringLiteral("zelkor 1\nZELKOR 2") << QStringLiteral("\n")
        << QStringLiteral("zelkor  \nzelkor  \n");
    QTest::newRow("other blanks are kept")
        << QStringLiteral("zelkor 1\n") << QStringLiteral("1\t2\u2028")
        << QStringLiteral("zelkor 1\t2\u2028\n");
}

void TestLevelCodeFile::codeStaysOnItsLine()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(QString, rewritten);

    QCOMPARE(withCode(text, code), rewritten);
    QCOMPARE(withCode(text, code).count(QLatin1Char('\n')),
        text.count(QLatin1Char('\n')) + (text.endsWith(QLatin1Char('\n')) ? 0 : 1));
}

void TestLevelCodeFile::readBackAfterRewrite_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("plain") << QStringLiteral("77") << QStringLiteral("77");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("inner blank") << QStringLiteral("12 34") << QStringLiteral("34");
    QTest::newRow("blanks around") << QStringLiteral(" 5 ") << QStringLiteral("5");
    QTest::newRow("tab inside") << QStringLiteral("1\t2") << QStringLiteral("2");
}

void TestLevelCodeFile::readBackAfterRewrite()
{
    QFETCH(QString, code);
    QFETCH(QString, readBack);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "[autoexec]\nzelkor 12\nexit\n"));
    writeCodeToFile(code);
    QCOMPARE(loadCodeFromFile(), readBack);
}

void TestLevelCodeFile::missingFileReadsEmptyAndIsCreatedEmpty()
{
    WorkingDirectory dir;
    QCOMPARE(loadCodeFromFile(), QString());
    writeCodeToFile(QStringLiteral("77"));
    QVERIFY(QFileInfo(levelCodeFileName).isFile());
    QCOMPARE(readBytes(levelCodeFileName), QByteArray());
}

void TestLevelCodeFile::directoryInPlaceOfFile()
{
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir(levelCodeFileName));
    QCOMPARE(loadCodeFromFile(), QString());
    writeCodeToFile(QStringLiteral("77"));
    QVERIFY(QFileInfo(levelCodeFileName).isDir());
}

#ifdef Q_OS_UNIX

namespace {

// What stands where the launcher looks for the file, and how it is set up there.
enum class Setup
{
    File, // a regular file anybody may read and write
    Missing,
    Directory,
    Symlink, // a link to a regular file beside it
    DanglingSymlink,
    ReadOnly,
    Unreadable,
    OwnerOnly, // readable and writable by its owner and read by its group only
    LockedFolder, // the folder takes no new file, the file is writable
    StickyFolder, // a shared folder (1777), the file writable but another account's
    PlayerOwned, // the player's file, rewritten by root
    Fifo,
    LinkToZeroDevice,
    LinkToRandomDevice,
    DeviceNode, // a device node of the test's own, rewritten by root
    HeldLock, // a file that another program holds locked
    OthersLinkInSharedFolder, // another account's link in a folder anybody may write to
    AccessList, // the player's file with an access list and an extended attribute
    HardLink, // the player's file, with a second name
    Sparse // a sparse file of 100 GB
};

// What getfacl and getfattr say of a file's access list and attributes; empty where they are
// not installed.
QByteArray accessOf(const QString &path)
{
    QByteArray all;
    for (const QStringList &command :
        { QStringList { QStringLiteral("getfacl"), QStringLiteral("-cp"), path },
            QStringList { QStringLiteral("getfattr"), QStringLiteral("-d"),
                QStringLiteral("--absolute-names"), path } }) {
        QProcess process;
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return QByteArray();
        all += process.readAllStandardOutput();
    }
    return all;
}

bool run(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

QString kindOf(const QString &path)
{
    struct stat status;
    if (lstat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("symlink");
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("directory");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(status.st_mode))
        return QStringLiteral("device");
    return QStringLiteral("file");
}

uint ownerOf(const QString &path)
{
    struct stat status;
    return stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uint(-1);
}

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(RunAs)

void TestLevelCodeFile::whatIsInTheFilesPlace_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<RunAs>("runAs");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    // What the regular file holds after a rewrite with the code 77; not checked where nothing
    // regular is there.
    QTest::addColumn<QByteArray>("after");
    // What the rewrite says of itself.
    QTest::addColumn<QByteArray>("result");

    const RunAs player = RunAs::Unprivileged;
    const QByteArray plain("  zelkor 5\n");
    const QByteArray rewritten("zelkor 77\n");

    QTest::newRow("crlf") << Setup::File << player << QByteArray("a\r\nzelkor 5\r\n")
                          << QStringLiteral("5") << QByteArray("a\nzelkor 77\n")
                          << QByteArray("stored: none");
    QTest::newRow("utf-8 byte-order mark")
        << Setup::File << player << QByteArray("\xEF\xBB\xBFzelkor 5\n") << QStringLiteral("5")
        << QByteArray("\xEF\xBB\xBFzelkor 77\n") << QByteArray("stored: none");
    QTest::newRow("utf-16 byte-order mark") << Setup::File << player
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "5\0\n",
                                                   20)
                                            << QStringLiteral("5")
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "7\0"
                                                          "7\0\n",
                                                   22)
                                            << QByteArray("stored: none");
    QTest::newRow("empty file") << Setup::File << player << QByteArray() << QString()
                                << QByteArray() << QByteArray("no level-code line: none");
    QTest::newRow("missing file, created empty")
        << Setup::Missing << player << QByteArray() << QString() << QByteArray()
        << QByteArray("no level-code line: none");
    QTest::newRow("directory") << Setup::Directory << player << QByteArray() << QString()
                               << QByteArray() << QByteArray("not stored: not regular");
    QTest::newRow("symlink followed, kept")
        << Setup::Symlink << player << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("dangling symlink left alone")
        << Setup::DanglingSymlink << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: not regular");
    QTest::newRow("read-only file") << Setup::ReadOnly << player << plain << QStringLiteral("5")
                                    << plain << QByteArray("not stored: permission denied");
    QTest::newRow("unreadable file left untouched")
        << Setup::Unreadable << player << plain << QString() << plain
        << QByteArray("not stored: permission denied");
    QTest::newRow("permissions kept")
        << Setup::OwnerOnly << RunAs::Caller << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("folder takes no new file: written in place")
        << Setup::LockedFolder << player << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("sticky folder, another's file: written in place")
        << Setup::StickyFolder << player << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("rewritten by root: owner kept")
        << Setup::PlayerOwned << RunAs::Caller << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("fifo") << Setup::Fifo << player << QByteArray() << QString() << QByteArray()
                          << QByteArray("not stored: not regular");
    QTest::newRow("link to /dev/zero")
        << Setup::LinkToZeroDevice << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: not regular");
    QTest::newRow("link to /dev/urandom")
        << Setup::LinkToRandomDevice << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: not regular");
    QTest::newRow("device node, rewritten by root")
        << Setup::DeviceNode << RunAs::Caller << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: not regular");
    QTest::newRow("read-only file holding the code already")
        << Setup::ReadOnly << player << QByteArray("  zelkor 77\n") << QStringLiteral("77")
        << QByteArray("  zelkor 77\n") << QByteArray("already stored: permission denied");
    QTest::newRow("held locked by another program: given up")
        << Setup::HeldLock << player << plain << QStringLiteral("5") << plain
        << QByteArray("not stored: in use");
    QTest::newRow("another account's link in a shared folder: not followed")
        << Setup::OthersLinkInSharedFolder << player << plain << QString() << plain
        << QByteArray("not stored: unsafe link");
    QTest::newRow("access list and attribute kept")
        << Setup::AccessList << player << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("second name: written in place")
        << Setup::HardLink << player << plain << QStringLiteral("5") << rewritten
        << QByteArray("stored: none");
    QTest::newRow("sparse 100 GB: too large")
        << Setup::Sparse << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: too large");
}

// Every row reads and rewrites in a process of its own, most as a player without privileges,
// so that permissions apply and a crash or a hang shows as a failed row.
void TestLevelCodeFile::whatIsInTheFilesPlace()
{
    QFETCH(Setup, setup);
    QFETCH(RunAs, runAs);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, result);

    const uint player = 65534;
    const uint other = 65533;
    const bool needsRoot = setup == Setup::PlayerOwned || setup == Setup::DeviceNode
        || setup == Setup::StickyFolder || setup == Setup::OthersLinkInSharedFolder
        || setup == Setup::AccessList || setup == Setup::HardLink;
    if (needsRoot && geteuid() != 0)
        QSKIP("needs root, to set up files of another account");

    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString path = folder + QLatin1Char('/') + levelCodeFileName;
    const QString target = folder + QLatin1String("/real.conf");
    QString file = path;
    const QFile::Permissions all = QFile::Permissions(0x6666);
    switch (setup) {
    case Setup::Missing:
        break;
    case Setup::Directory:
        QVERIFY(QDir().mkdir(path));
        break;
    case Setup::Symlink:
        file = target;
        QVERIFY(writeBytes(file, content));
        QVERIFY(QFile::setPermissions(file, all));
        QVERIFY(QFile::link(QStringLiteral("real.conf"), path));
        break;
    case Setup::DanglingSymlink:
        QVERIFY(QFile::link(QStringLiteral("real.conf"), path));
        break;
    case Setup::Fifo:
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0666), 0);
        break;
    case Setup::LinkToZeroDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case Setup::LinkToRandomDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), path));
        break;
    case Setup::OthersLinkInSharedFolder:
        file = target;
        QVERIFY(writeBytes(file, content));
        QVERIFY(QFile::setPermissions(file, all));
        QVERIFY(QFile::link(QStringLiteral("real.conf"), path));
        QCOMPARE(lchown(QFile::encodeName(path).constData(), other, other), 0);
        break;
    case Setup::Sparse: {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(100LL << 30));
        QVERIFY(QFile::setPermissions(path, all));
        break;
    }
    case Setup::DeviceNode:
        // The zero device's numbers, in the test's own folder.
        if (mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            QSKIP("cannot make a device node here (a folder mounted nodev?)");
        break;
    default:
        QVERIFY(writeBytes(file, content));
        QVERIFY(QFile::setPermissions(file,
            setup == Setup::ReadOnly         ? QFile::Permissions(0x4444)
                : setup == Setup::Unreadable ? QFile::Permissions(0x2222)
                : setup == Setup::OwnerOnly
                ? QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                : all));
    }
    if (setup == Setup::LockedFolder)
        QVERIFY(QFile::setPermissions(folder, QFile::Permissions(0x7755)));
    if (setup == Setup::StickyFolder)
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 01777), 0);
    if (setup == Setup::PlayerOwned || setup == Setup::AccessList || setup == Setup::HardLink)
        QCOMPARE(chown(QFile::encodeName(file).constData(), player, player), 0);
    if (setup == Setup::HardLink)
        QCOMPARE(link(QFile::encodeName(file).constData(),
                     QFile::encodeName(folder + QLatin1String("/other.conf")).constData()),
            0);
    if (setup == Setup::AccessList) {
        QVERIFY(
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        if (!run({ QStringLiteral("setfacl"), QStringLiteral("-m"),
                QStringLiteral("u:%1:rw").arg(other), file })
            || !run(
                { QStringLiteral("setfattr"), QStringLiteral("-n"), QStringLiteral("user.origin"),
                    QStringLiteral("-v"), QStringLiteral("installer"), file })) {
            QSKIP(
                "setfacl and setfattr (acl, attr) are needed, on a file system with access lists");
        }
    }
    QProcess holder;
    if (setup == Setup::HeldLock) {
        QString skipped;
        QByteArray error;
        QStringList command = levelCodeToolCommand(folder,
            { QStringLiteral("lock"), QStringLiteral("60") }, RunAs::Caller, {}, &skipped, &error);
        QVERIFY2(!command.isEmpty(), error.constData());
        holder.setWorkingDirectory(folder);
        holder.start(command.takeFirst(), command);
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));
    }
    const QByteArray access = setup == Setup::AccessList ? accessOf(file) : QByteArray();
    const QString kind = kindOf(path);
    const QFile::Permissions permissions = QFileInfo(file).permissions();
    const uint owner = ownerOf(file);
    QStringList entries = folderEntries(folder);

    RUN_TOOL(read, runAs, folder, { QStringLiteral("read") });
    QCOMPARE(QString::fromUtf8(read.output), code + QLatin1Char('\n'));
    RUN_TOOL(written, runAs, folder, { QStringLiteral("write"), QStringLiteral("77") });
    QCOMPARE(written.output, result + '\n');
    holder.kill();
    holder.waitForFinished();

    if (setup == Setup::Missing) {
        QCOMPARE(kindOf(path), QStringLiteral("file"));
        entries << levelCodeFileName;
        entries.sort();
    } else {
        QCOMPARE(kindOf(path), kind);
    }
    if (setup == Setup::Missing) {
        QCOMPARE(readBytes(file), after);
    } else if (setup == Setup::Sparse) {
        QCOMPARE(QFileInfo(path).size(), 100LL << 30);
    } else if (kind == QLatin1String("file") || setup == Setup::Symlink
        || setup == Setup::OthersLinkInSharedFolder) {
        QCOMPARE(readBytes(file), after);
        QCOMPARE(QFileInfo(file).permissions(), permissions);
        // A player cannot give a new file away; root and a rewrite in place keep the owner.
        if (runAs == RunAs::Caller || setup == Setup::LockedFolder
            || setup == Setup::StickyFolder) {
            QCOMPARE(ownerOf(file), owner);
        }
        if (setup == Setup::AccessList)
            QCOMPARE(accessOf(file), access);
        if (setup == Setup::HardLink)
            QCOMPARE(readBytes(folder + QLatin1String("/other.conf")), after);
    }
    // No file is made anywhere else, not even at a link's target, and none is left behind.
    QCOMPARE(folderEntries(folder), entries);
}

// The link in the file's place is put to another file of the player's while the rewrite reads
// the file it led to: the rewrite still goes to the file it read, and the other file stays as
// it was.
void TestLevelCodeFile::linkSwappedDuringRewrite()
{
    const QString inotifywait = QStandardPaths::findExecutable(QStringLiteral("inotifywait"));
    if (inotifywait.isEmpty())
        QSKIP("inotifywait (inotify-tools) is not installed");
    if (geteuid() != 0)
        QSKIP("needs root, to set up files of another account");

    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString target = folder + QLatin1String("/real.conf");
    const QString victim = folder + QLatin1String("/victim");
    // Large enough that the rewrite's text work outlasts the swap.
    const QByteArray content = levelCodeFile(200000);
    const QByteArray victimContent("echo the player's own file\n");
    for (const auto &[path, bytes] : { std::pair { target, content }, { victim, victimContent } }) {
        QVERIFY(writeBytes(path, bytes));
        QCOMPARE(chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    QVERIFY(
        QFile::link(QStringLiteral("real.conf"), folder + QLatin1Char('/') + levelCodeFileName));

    // Woken by the rewrite's first read of the file, it puts a link to the victim in its place.
    QProcess swapper;
    swapper.setWorkingDirectory(folder);
    swapper.start(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("\"$0\" -q -e access real.conf >/dev/null && ln -s victim new-link && "
                           "mv -T new-link %1")
                .arg(levelCodeFileName),
            inotifywait });
    QVERIFY(swapper.waitForStarted());
    QTest::qWait(500);

    RUN_TOOL(
        written, RunAs::Unprivileged, folder, { QStringLiteral("write"), QStringLiteral("77") });
    QVERIFY(swapper.waitForFinished(10000));
    QCOMPARE(swapper.exitCode(), 0);
    QCOMPARE(QFile::symLinkTarget(folder + QLatin1Char('/') + levelCodeFileName), victim);
    QCOMPARE(readBytes(victim), victimContent);
    QCOMPARE(written.output, QByteArray("stored: none\n"));
    QCOMPARE(
        readBytes(target), withCode(QString::fromLatin1(content), QStringLiteral("77")).toLatin1());
}

#endif

QTEST_GUILESS_MAIN(TestLevelCodeFile)
#include "tst_levelcodefile.moc"
