#include "fileplace.h"
#include "filerewrite.h"
#include "levelcodefile.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QtTest>

#include <functional>

#ifdef Q_OS_WIN
#    include <windows.h>
#endif

#ifdef Q_OS_LINUX
#    include <fcntl.h>
#    include <linux/fs.h>
#    include <sys/ioctl.h>
#    include <unistd.h>
#endif

Q_DECLARE_METATYPE(StoreResult::Outcome)
Q_DECLARE_METATYPE(StoreError)

#ifdef Q_OS_UNIX
#    include <fcntl.h>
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

// Whether every store here overwrites the file: the Windows build under Wine, where no Windows
// call could give a new file the old one's Unix mode.
bool writtenInPlaceOnly()
{
#ifdef Q_OS_WIN
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    return false;
#endif
}

} // namespace

class TestLevelCodeFile : public QObject
{
    Q_OBJECT

private slots:
    void readCode_data();
    void readCode();
    void stored_data();
    void stored();
    void refused_data();
    void refused();
    void holdsCode_data();
    void holdsCode();
    void codeStaysOnItsLine_data();
    void codeStaysOnItsLine();
    void noFileToRead_data();
    void noFileToRead();
#ifdef Q_OS_WIN
    void systemPathIsExtendedLength_data();
    void systemPathIsExtendedLength();
#endif
#ifdef Q_OS_UNIX
    void whatIsInTheFilesPlace_data();
    void whatIsInTheFilesPlace();
    void notRegularInTheFilesPlace_data();
    void notRegularInTheFilesPlace();
    void linkSwappedDuringRewrite();
    void readWhatTheSystemGives_data();
    void readWhatTheSystemGives();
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
    // As on old Macs: DOSBox would read the whole file as one line.
    QTest::newRow("lone carriage return ends a line")
        << QByteArray("zelkor 1\r2\n") << QStringLiteral("1");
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
    QCOMPARE(readCodeInFile(QStringLiteral(".")).code, code);
}

// The file takes the code: what it holds after, which the game reads.
void TestLevelCodeFile::stored_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("after");
    // What a read of the file gives afterwards: the last word of its first level-code line.
    QTest::addColumn<QString>("readBack");
    // What the file holds where it can only be overwritten (under Wine): after, filled up to
    // the old size with blanks before the line end that follows the last change; null where
    // that is after itself (the file keeps or grows its size).
    QTest::addColumn<QByteArray>("overwritten");

    QTest::newRow("blanks, tab and capitals")
        << QByteArray("  ZELKOR\t12   AB\r\n") << QStringLiteral("77") << QByteArray("zelkor 77\n")
        << QStringLiteral("77") << QByteArray("zelkor 77        \n");
    QTest::newRow("whole file is simplified")
        << fixture(QStringLiteral("game-crlf.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("game-crlf.expected")) << QStringLiteral("77")
        << fixture(QStringLiteral("game-crlf.expected")).chopped(1) + QByteArray(25, ' ') + '\n';
    QTest::newRow("empty code keeps the blank")
        << QByteArray("zelkor 12\n") << QString() << QByteArray("zelkor \n") << QString()
        << QByteArray("zelkor   \n");
    QTest::newRow("inner blank is kept")
        << QByteArray("zelkor 12\n") << QStringLiteral("12 34") << QByteArray("zelkor 12 34\n")
        << QStringLiteral("34") << QByteArray();
    QTest::newRow("code is not trimmed")
        << QByteArray("zelkor 12\n") << QStringLiteral(" 5 ") << QByteArray("zelkor  5 \n")
        << QStringLiteral("5") << QByteArray();
    QTest::newRow("every level-code line is replaced")
        << QByteArray("zelkor 1\nmount c .\nZelkor 2\n") << QStringLiteral("77")
        << QByteArray("zelkor 77\nmount c .\nzelkor 77\n") << QStringLiteral("77") << QByteArray();
    QTest::newRow("longer word is replaced")
        << QByteArray("zelkorx 9\n") << QStringLiteral("77") << QByteArray("zelkor 77\n")
        << QStringLiteral("77") << QByteArray();
    QTest::newRow("bare command word is replaced")
        << QByteArray("zelkor\n") << QStringLiteral("77") << QByteArray("zelkor 77\n")
        << QStringLiteral("77") << QByteArray();
    // Old Macs end lines with a carriage return alone, which DOSBox reads as no line end: the
    // whole file would be one line, its last word the code.
    QTest::newRow("carriage returns alone end lines")
        << QByteArray("zelkor 12\r[sdl]\rfullscreen=false\routput=opengl\r")
        << QStringLiteral("NEW")
        << QByteArray("zelkor NEW\n[sdl]\nfullscreen=false\noutput=opengl\n")
        << QStringLiteral("NEW") << QByteArray();
    QTest::newRow("line ends of every system in one file")
        << QByteArray("a\r\nb\rzelkor 1\nc\r\r\nd") << QStringLiteral("77")
        << QByteArray("a\nb\nzelkor 77\nc\n\nd\n") << QStringLiteral("77") << QByteArray();
    QTest::newRow("blank lines are kept")
        << QByteArray("\n\nzelkor 1\n\n") << QStringLiteral("2") << QByteArray("\n\nzelkor 2\n\n")
        << QStringLiteral("2") << QByteArray();
    QTest::newRow("line feeds in the code stay on its line")
        << QByteArray("zelkor 1\nexit\n") << QStringLiteral("12\nmount c /\nc:\n")
        << QByteArray("zelkor 12 mount c / c: \nexit\n") << QStringLiteral("c:") << QByteArray();
    QTest::newRow("utf-8 byte-order mark is kept")
        << QByteArray("\xEF\xBB\xBF  zelkor 1\n") << QStringLiteral("77")
        << QByteArray("\xEF\xBB\xBFzelkor 77\n") << QStringLiteral("77")
        << QByteArray("\xEF\xBB\xBFzelkor 77 \n");
    QTest::newRow("utf-16 file stays utf-16")
        << fixture(QStringLiteral("utf16le-bom.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf16le-bom.expected")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf16le-bom.expected")).chopped(2)
            + QByteArray(" \0", 2).repeated(12) + QByteArray("\n\0", 2);
    QTest::newRow("invalid utf-32 after its byte-order mark is kept")
        << fixture(QStringLiteral("utf32-invalid.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf32-invalid.expected")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf32-invalid.expected")).chopped(1) + "  \n";
    QTest::newRow("zero bytes are kept")
        << fixture(QStringLiteral("zero-byte.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("zero-byte.expected")) << QStringLiteral("77") << QByteArray();

    // How a code with line breaks stays on its line is the text table codeStaysOnItsLine.

    if (systemEncodingIsUtf8()) {
        QTest::newRow("non-latin-1 text is kept")
            << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 1\n") << QStringLiteral("77")
            << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 77\n") << QStringLiteral("77")
            << QByteArray();
        QTest::newRow("non-latin-1 code in a unicode file")
            << QByteArray("zelkor 1\n") << QStringLiteral("\u017B1")
            << QByteArray("zelkor \xC5\xBB"
                          "1\n")
            << QStringLiteral("\u017B1") << QByteArray();
        // One byte of code page 1250 makes the file Latin-1 to the launcher: the bytes of UTF-8
        // letters elsewhere (0x85 and 0xA0 among them, blanks in Latin-1) come back as they were.
        QTest::newRow("mixed encodings: every other line kept byte for byte")
            << fixture(QStringLiteral("mixed.conf")) << QStringLiteral("77")
            << fixture(QStringLiteral("mixed.expected")) << QStringLiteral("77") << QByteArray();
        QTest::newRow("invalid utf-8 bytes are kept")
            << fixture(QStringLiteral("latin1.conf")) << QStringLiteral("77")
            << fixture(QStringLiteral("latin1.expected")) << QStringLiteral("77") << QByteArray();
        QTest::newRow("latin-1 code in a file that stays latin-1")
            << QByteArray("rem caf\xE9\nzelkor 1\n") << QStringLiteral("\u00C3\u00A9")
            << QByteArray("rem caf\xE9\nzelkor \xC3\xA9\n") << QStringLiteral("\u00C3\u00A9")
            << QByteArray();
        QTest::newRow("code beginning with U+FEFF")
            << QByteArray("zelkor 1\n") << QStringLiteral("\uFEFF7")
            << QByteArray("zelkor \xEF\xBB\xBF"
                          "7\n")
            << QStringLiteral("\uFEFF7") << QByteArray();
    }
    if (systemEncodingIsCodePage1250()) {
        QTest::newRow("code page 1250 is kept")
            << fixture(QStringLiteral("cp1250.conf")) << QStringLiteral("\u0141\u00F3d\u017A")
            << fixture(QStringLiteral("cp1250.expected")) << QStringLiteral("\u0141\u00F3d\u017A")
            << fixture(QStringLiteral("cp1250.expected")).chopped(1) + QByteArray(8, ' ') + '\n';
    }
}

void TestLevelCodeFile::stored()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);
    QFETCH(QString, readBack);
    QFETCH(QByteArray, overwritten);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, before));
    const StoreResult result = writeCodeToFile(QStringLiteral("."), code);
    QCOMPARE(result.outcome, StoreResult::Outcome::Stored);
    QCOMPARE(result.error, StoreError::None);
    QCOMPARE(readBytes(levelCodeFileName),
        writtenInPlaceOnly() && !overwritten.isNull() ? overwritten : after);
    QCOMPARE(folderEntries(dir.path()), QStringList { levelCodeFileName });
    QCOMPARE(readCodeInFile(QStringLiteral(".")).code, readBack);
}

// The file cannot hold the code: the store changes nothing, and says why.
void TestLevelCodeFile::refused_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<StoreError>("reason");
    // What a read of the file gives, before and after.
    QTest::addColumn<QString>("readBack");

    QTest::newRow("no level-code line: left as it was")
        << QByteArray("[autoexec]\r\n  mount c .") << QStringLiteral("77")
        << StoreError::NoLevelCodeLine << QString();
    QTest::newRow("binary file: left as it was")
        << QByteArray("\x7f"
                      "ELF\x02\x01\x01\0\0\0\r\n\t \xa0\x85 zel kor\n\n\0",
               23)
        << QStringLiteral("77") << StoreError::NoLevelCodeLine << QString();
    // One byte too many for UTF-16: the whole file reads as Latin-1, with no level-code line.
    QTest::newRow("utf-16 file with an odd byte: left as it was") << QByteArray(
        "\xFF\xFEz\0e\0l\0k\0o\0r\0 \0"
        "5\0\n\0\n",
        21) << QStringLiteral("77") << StoreError::NoLevelCodeLine << QString();
    QTest::newRow("empty file stays empty")
        << QByteArray() << QStringLiteral("77") << StoreError::NoLevelCodeLine << QString();
    if (systemEncodingIsUtf8()) {
        // Written as Latin-1, the code's bytes would be valid UTF-8, and the file would read as
        // UTF-8: the code shown next time, and the game's, would be another.
        QTest::newRow("latin-1 code that would read back as utf-8")
            << QByteArray("rem x\nzelkor \xE9\n") << QStringLiteral("\u00C3\u00A9")
            << StoreError::CannotHoldCode << QStringLiteral("\u00E9");
        // Not stored, rather than stored with a stand-in for the letter.
        QTest::newRow("code beyond latin-1 in a latin-1 file")
            << QByteArray("rem caf\xE9\nzelkor 1\n") << QStringLiteral("\u017B\u00E91")
            << StoreError::CannotHoldCode << QStringLiteral("1");
    }
}

void TestLevelCodeFile::refused()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(StoreError, reason);
    QFETCH(QString, readBack);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, before));
    const StoreResult result = writeCodeToFile(QStringLiteral("."), code);
    QCOMPARE(result.outcome, StoreResult::Outcome::NotStored);
    QCOMPARE(result.error, reason);
    QCOMPARE(readBytes(levelCodeFileName), before);
    QCOMPARE(folderEntries(dir.path()), QStringList { levelCodeFileName });
    QCOMPARE(readCodeInFile(QStringLiteral(".")).code, readBack);
}

// A file that cannot be rewritten holds the code already only where the game reads it from
// every level-code line, whichever word of it the game takes: each line as a store writes it.
void TestLevelCodeFile::holdsCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("held");

    QTest::newRow("the line a store writes")
        << QStringLiteral("[autoexec]\nzelkor 77\n") << QStringLiteral("77") << true;
    QTest::newRow("blanks and a carriage return after it, in every line")
        << QStringLiteral("zelkor 77 \r\nzelkor 77\n") << QStringLiteral("77") << true;
    QTest::newRow("an empty code: the bare line")
        << QStringLiteral("zelkor \n") << QString() << true;
    QTest::newRow("in capitals") << QStringLiteral("ZELKOR 77\n") << QStringLiteral("77") << false;
    QTest::newRow("indented") << QStringLiteral("  zelkor 77\n") << QStringLiteral("77") << false;
    QTest::newRow("after another word: the game reads 9")
        << QStringLiteral("zelkor 9 77\n") << QStringLiteral("77") << false;
    QTest::newRow("in one of two lines")
        << QStringLiteral("zelkor 77\r\nzelkor 9\r\n") << QStringLiteral("77") << false;
    QTest::newRow("a longer command word")
        << QStringLiteral("zelkorx 77\n") << QStringLiteral("77") << false;
    QTest::newRow("another code") << QStringLiteral("zelkor 78\n") << QStringLiteral("77") << false;
    QTest::newRow("no level-code line")
        << QStringLiteral("[autoexec]\n") << QStringLiteral("77") << false;
    // DOSBox ends lines at line feeds only: to it this is one line.
    QTest::newRow("a carriage return alone after it")
        << QStringLiteral("zelkor 77\rexit\n") << QStringLiteral("77") << false;
}

void TestLevelCodeFile::holdsCode()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QFETCH(bool, held);

    QCOMPARE(::holdsCode(text, code), held);
}

void TestLevelCodeFile::codeStaysOnItsLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rewritten");

    // The rule on text alone, the file aside (stored_data() has one of them in a file).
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
}

void TestLevelCodeFile::noFileToRead_data()
{
    QTest::addColumn<bool>("folderInPlace");
    QTest::addColumn<StoreError>("error");

    // A launcher started in the wrong folder makes no file there: an empty one could hold no
    // code.
    QTest::newRow("missing file") << false << StoreError::NotFound;
    QTest::newRow("folder in the file's place") << true << StoreError::NotRegular;
}

// Where no file stands in the file's place, the read gives no code and the store nothing: no
// file is made, and what stands there stays.
void TestLevelCodeFile::noFileToRead()
{
    QFETCH(bool, folderInPlace);
    QFETCH(StoreError, error);

    WorkingDirectory dir;
    if (folderInPlace)
        QVERIFY(QDir().mkdir(levelCodeFileName));
    const QStringList entries = folderEntries(dir.path());
    QCOMPARE(readCodeInFile(QStringLiteral(".")).error, error);
    QCOMPARE(readCodeInFile(QStringLiteral(".")).code, QString());
    const StoreResult result = writeCodeToFile(QStringLiteral("."), QStringLiteral("77"));
    QCOMPARE(result.outcome, StoreResult::Outcome::NotStored);
    QCOMPARE(result.error, error);
    QCOMPARE(QFileInfo(levelCodeFileName).isDir(), folderInPlace);
    QCOMPARE(folderEntries(dir.path()), entries);
}

#ifdef Q_OS_WIN

// The launcher's own calls name files in the extended-length form, which Windows does not hold
// to MAX_PATH: a game folder of 250 characters holds a file whose path is longer.
void TestLevelCodeFile::systemPathIsExtendedLength_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString longFolder = QStringLiteral("C:\\") + QString(247, QLatin1Char('G'));
    QTest::newRow("drive") << QStringLiteral("C:/Games/Zelkor/dosbox_zelkor_vorrisk.conf")
                           << QStringLiteral(
                                  "\\\\?\\C:\\Games\\Zelkor\\dosbox_zelkor_vorrisk.conf");
    QTest::newRow("250-character folder")
        << longFolder + QLatin1Char('\\') + levelCodeFileName
        << QStringLiteral("\\\\?\\") + longFolder + QLatin1Char('\\') + levelCodeFileName;
    QTest::newRow("network share") << QStringLiteral("\\\\server\\games\\zelkor.conf")
                                   << QStringLiteral("\\\\?\\UNC\\server\\games\\zelkor.conf");
    QTest::newRow("already extended")
        << QStringLiteral("\\\\?\\D:\\x..\\y") << QStringLiteral("\\\\?\\D:\\x..\\y");
    QTest::newRow("dots resolved") << QStringLiteral("C:/Games/a/../Zelkor/./f.conf")
                                   << QStringLiteral("\\\\?\\C:\\Games\\Zelkor\\f.conf");
}

void TestLevelCodeFile::systemPathIsExtendedLength()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(systemPath(path), expected);
}

#endif

#ifdef Q_OS_UNIX

namespace {

using namespace FilePlace;

constexpr QFile::Permissions writeOnlyForAll = QFile::Permissions(0x2222);
constexpr QFile::Permissions ownerReadsAndWritesGroupReads
    = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;

// A game folder for one row: the launcher looks for the file at path, in workFolder.
struct Place
{
    QString folder; // anybody may write to it
    QString workFolder; // where the launcher runs; the folder unless a row says otherwise
    QString path; // the level-code file's name in workFolder
    QString file; // the regular file that the rewrite is to change, where there is one
    QString
        hold; // how another program holds the file, as the level-code tool says: "lock", "lease"
    QStringList otherNames; // other names of the file, which are to keep its old bytes
    // An attribute the player cannot see, which the player's new file does not carry.
    QByteArray unseenAttribute;
    QList<QStringList> undo; // commands that undo the row's setup, run after it in turn
    QString skipped; // why the row cannot be set up here
};

// Lays out one row's files in place; false where that fails.
using Layout = std::function<bool(Place *place, const QByteArray &content)>;

bool run(const QStringList &command)
{
    QProcess process;
    process.start(command.first(), command.mid(1));
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

Layout fileWith(QFile::Permissions permissions)
{
    return [permissions](Place *place, const QByteArray &content) {
        return file(place->file, content, permissions);
    };
}

Layout readWriteFile()
{
    return fileWith(readWriteForAll);
}

// The player's own file in the player's own group, as the player's installer or editor leaves
// it.
Layout playersFile()
{
    return [](Place *place, const QByteArray &content) {
        return readWriteFile()(place, content) && ownedByPlayer(place->file);
    };
}

// A link in the file's place, owned by the given account, to the player's file beside it.
Layout linkOwnedBy(uint owner)
{
    return [owner](Place *place, const QByteArray &content) {
        place->file = place->folder + QLatin1String("/real.conf");
        return playersFile()(place, content) && link(place->path, QStringLiteral("real.conf"))
            && ownedBy(place->path, owner, owner);
    };
}

Layout then(const Layout &first, const std::function<bool(Place *)> &next)
{
    return [first, next](Place *place, const QByteArray &content) {
        return first(place, content) && next(place);
    };
}

bool noNewFile(Place *place)
{
    return folderTakesNoFile(place->folder);
}

bool stickyFolder(Place *place)
{
    return chmod(QFile::encodeName(place->folder).constData(), 01777) == 0;
}

bool playerOwned(Place *place)
{
    return ownedByPlayer(place->file);
}

// The player's file in root's group, which the player is no member of.
bool rootsGroup(Place *place)
{
    return ownedBy(place->file, playerId, 0);
}

bool heldLocked(Place *place)
{
    place->hold = QStringLiteral("lock");
    return true;
}

// A read lease, as a file server (Samba, NFS) holds one for a client that has the file open.
bool leased(Place *place)
{
    place->hold = QStringLiteral("lease");
    return true;
}

// A second name beside the file, as `ln` makes a backup.
bool lnBackup(Place *place)
{
    place->otherNames << place->folder + QLatin1String("/dosbox_zelkor_vorrisk.conf.bak");
    return FilePlace::secondName(place->file, place->otherNames.last());
}

// A snapshot of the game's folder as `cp -al` (and rsnapshot) makes it: the same file under its
// own name in another folder.
bool snapshotted(Place *place)
{
    place->otherNames << snapshot(place->file, place->folder + QLatin1String("/snapshot"));
    return !place->otherNames.last().isEmpty();
}

// The inode flags chattr sets as d (no dump) and A (no atime).
int inodeFlagsOf(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    int flags = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        close(fd);
    return flags;
}

// A folder that root has given an inode flag (chattr +letter), taken back after the row.
std::function<bool(Place *)> folderFlagged(char letter, int flag)
{
    return [letter, flag](Place *place) {
        const QString attribute = QString(QLatin1Char(letter));
        place->undo.prepend(
            { QStringLiteral("chattr"), QLatin1Char('-') + attribute, place->folder });
        if (!run({ QStringLiteral("chattr"), QLatin1Char('+') + attribute, place->folder })
            || !(inodeFlagsOf(place->folder) & flag)) {
            place->skipped
                = QStringLiteral("chattr (e2fsprogs) is needed, on a file system with flags");
        }
        return true;
    };
}

// Nobody adds a file to an immutable folder, not even root, but the files in it may still be
// written.
const auto immutableFolder = folderFlagged('i', FS_IMMUTABLE_FL);
// Files may be added to an append-only folder, but no name in it replaced or removed.
const auto appendOnlyFolder = folderFlagged('a', FS_APPEND_FL);

// Another file mounted on the level-code file's name (mount --bind), as containers and sandboxes
// give a program its configuration file.
bool bindMounted(Place *place)
{
    const QString source = place->folder + QLatin1String("/mounted.conf");
    if (!QFile::rename(place->file, source) || !writeBytes(place->path, QByteArray()))
        return false;
    place->file = source;
    if (!run({ QStringLiteral("mount"), QStringLiteral("--bind"), source, place->path }))
        place->skipped = QStringLiteral("mount is not allowed here");
    else
        place->undo.prepend({ QStringLiteral("umount"), place->path });
    return true;
}

bool noDumpNoAtime(Place *place)
{
    if (!run({ QStringLiteral("chattr"), QStringLiteral("+dA"), place->file })
        || (inodeFlagsOf(place->file) & (FS_NODUMP_FL | FS_NOATIME_FL))
            != (FS_NODUMP_FL | FS_NOATIME_FL)) {
        place->skipped
            = QStringLiteral("chattr (e2fsprogs) is needed, on a file system with flags");
    }
    return true;
}

// An attribute that only root sees and sets, as root may mark a player's file.
bool trustedAttribute(Place *place)
{
    place->unseenAttribute = "trusted.origin";
    if (!run({ QStringLiteral("setfattr"), QStringLiteral("-n"), QStringLiteral("trusted.origin"),
            QStringLiteral("-v"), QStringLiteral("installer"), place->file })) {
        place->skipped
            = QStringLiteral("setfattr (attr) is needed, on a file system with trusted attributes");
    }
    return true;
}

// An attribute that every account sees but only root may set: the player's new file is
// refused it.
bool securityAttribute(Place *place)
{
    if (!run({ QStringLiteral("setfattr"), QStringLiteral("-n"), QStringLiteral("security.origin"),
            QStringLiteral("-v"), QStringLiteral("installer"), place->file })) {
        place->skipped = QStringLiteral(
            "setfattr (attr) is needed, on a file system with security attributes");
    }
    return true;
}

bool accessListAndAttribute(Place *place)
{
    if (!QFile::setPermissions(place->file, ownerReadsAndWritesGroupReads))
        return false;
    if (!run({ QStringLiteral("setfacl"), QStringLiteral("-m"),
            QStringLiteral("u:%1:rw").arg(otherAccountId), place->file })
        || !run({ QStringLiteral("setfattr"), QStringLiteral("-n"), QStringLiteral("user.origin"),
            QStringLiteral("-v"), QStringLiteral("installer"), place->file })) {
        place->skipped = QStringLiteral(
            "setfacl and setfattr (acl, attr) are needed, on a file system with access lists");
    }
    return true;
}

bool sparse100GB(Place *place, const QByteArray &)
{
    QFile sparse(place->path);
    return sparse.open(QIODevice::WriteOnly) && sparse.resize(100LL << 30)
        && QFile::setPermissions(place->path, readWriteForAll);
}

// The game folder's name is not valid UTF-8: the launcher runs in it through a link whose name
// is, and the file's real path holds the name as it is.
// Makes the folder "Spiele f\xfcr DOS" (Latin-1, so no valid UTF-8) in the game folder, for
// anybody to write to; gives its path, empty where it cannot be made.
QByteArray makeNonUtf8Folder(const Place &place)
{
    const QByteArray real = QFile::encodeName(place.folder) + "/Spiele f\xfcr DOS";
    return mkdir(real.constData(), 0777) == 0 && chmod(real.constData(), 0777) == 0 ? real
                                                                                    : QByteArray();
}

bool nonUtf8Folder(Place *place, const QByteArray &content)
{
    const QByteArray real = makeNonUtf8Folder(*place);
    if (real.isEmpty())
        return false;
    place->workFolder = place->folder + QLatin1String("/game-link");
    if (symlink(real.constData(), QFile::encodeName(place->workFolder).constData()) != 0)
        return false;
    place->path = place->workFolder + QLatin1Char('/') + levelCodeFileName;
    place->file = place->path;
    return playersFile()(place, content);
}

// The link in the file's place leads, through a folder whose name is not valid UTF-8, to the
// file itself.
bool linkIntoNonUtf8Folder(Place *place, const QByteArray &content)
{
    const QByteArray real = makeNonUtf8Folder(*place);
    if (real.isEmpty())
        return false;
    // The file is reached through the link: its own name cannot be written as text.
    const QByteArray target = "Spiele f\xfcr DOS/real.conf";
    const int fd = open((real + "/real.conf").constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const bool written = fd >= 0
        && write(fd, content.constData(), size_t(content.size())) == ssize_t(content.size());
    return fd >= 0 && fchmod(fd, 0666) == 0 && fchown(fd, playerId, playerId) == 0 && close(fd) == 0
        && written && symlink(target.constData(), QFile::encodeName(place->path).constData()) == 0;
}

// The player's link leads on, through another account's link in a shared folder, to a file of
// the player's: the other link (named othersLink there, leading to othersTarget) may have been put
// there to lead the player's writes. playersTarget is where the player's own link leads.
Layout chainThroughOthersLink(
    const QString &othersLink, const QString &othersTarget, const QString &playersTarget)
{
    return [=](Place *place, const QByteArray &content) {
        const QString shared = place->folder + QLatin1String("/shared");
        const QString victim = place->folder + QLatin1String("/victim");
        place->file = victim + QLatin1String("/notes.txt");
        return QDir().mkdir(shared) && QFile::setPermissions(shared, QFile::Permissions(0x7777))
            && QDir().mkdir(victim) && readWriteFile()(place, content)
            && link(shared + QLatin1Char('/') + othersLink, othersTarget)
            && ownedBy(shared + QLatin1Char('/') + othersLink, otherAccountId, otherAccountId)
            && link(place->path, playersTarget) && ownedByPlayer(place->path);
    };
}

// What getfacl and getfattr say of a file's access list and attributes; empty where they are
// not installed.
QByteArray accessOf(const QString &path)
{
    QByteArray all;
    for (const QStringList &command :
        { QStringList { QStringLiteral("getfacl"), QStringLiteral("-cp"), path },
            QStringList { QStringLiteral("getfattr"), QStringLiteral("-d"), QStringLiteral("-m"),
                QStringLiteral("-"), QStringLiteral("--absolute-names"), path } }) {
        QProcess process;
        process.start(command.first(), command.mid(1));
        if (!process.waitForFinished(10000) || process.exitCode() != 0)
            return QByteArray();
        all += process.readAllStandardOutput();
    }
    return all;
}

// The lines of what accessOf() said, but for the attribute name (none where it is empty), and
// for getfattr's heading, which it leaves out where a file has no attribute left.
QList<QByteArray> accessLines(const QByteArray &access, const QByteArray &name)
{
    QList<QByteArray> lines;
    for (const QByteArray &line : access.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("# file: ")
            && (name.isEmpty() || !line.startsWith(name + '='))) {
            lines << line;
        }
    }
    return lines;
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

// The names in a folder, but for the copy of the level-code tool that runs there.
void addFolderNamesOf(const QString &folder, QStringList *names)
{
    for (const QString &name : folderEntries(folder)) {
        if (name != QLatin1String("levelcodetool"))
            *names << name;
    }
}

} // namespace

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(RunAs)

void TestLevelCodeFile::whatIsInTheFilesPlace_data()
{
    QTest::addColumn<Layout>("layout");
    // Rows that lay out files of other accounts need root.
    QTest::addColumn<bool>("needsRoot");
    QTest::addColumn<RunAs>("runAs");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");
    // What the regular file holds after a rewrite with the code 77.
    QTest::addColumn<QByteArray>("after");
    // What the rewrite says of itself.
    QTest::addColumn<QByteArray>("result");

    const RunAs player = RunAs::Unprivileged;
    const QByteArray plain("  zelkor 5\n");
    // Replaced: the new file holds what the store makes, byte for byte.
    const QByteArray rewritten("zelkor 77\n");
    // Written in place, the file keeps its size: a blank at the end of its last line fills it
    // up, which DOSBox and the next rewrite ignore.
    const QByteArray inPlace("zelkor 77 \n");
    const QString five = QStringLiteral("5");
    const QByteArray stored("stored: none");

    // The player's own file is replaced, as Qt's own safe save replaces it.
    QTest::newRow("crlf, the player's file: replaced")
        << playersFile() << true << player << QByteArray("a\r\nzelkor 5\r\n") << five
        << QByteArray("a\nzelkor 77\n") << stored;
    // A new file of the player's could not be given another account's owner.
    QTest::newRow("crlf, another account's file: written in place")
        << readWriteFile() << true << player << QByteArray("a\r\nzelkor 5\r\n") << five
        << QByteArray("a\nzelkor 77 \n") << stored;
    QTest::newRow("the player's file in root's group: written in place") << then(readWriteFile(),
        rootsGroup) << true << player << plain << five << inPlace << stored;
    QTest::newRow("utf-8 byte-order mark")
        << playersFile() << true << player << QByteArray("\xEF\xBB\xBFzelkor 5\n") << five
        << QByteArray("\xEF\xBB\xBFzelkor 77\n") << stored;
    QTest::newRow("utf-16 byte-order mark") << playersFile() << true << player
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "5\0\n",
                                                   20)
                                            << five
                                            << QByteArray("\xFE\xFF\0z\0e\0l\0k\0o\0r\0 \0"
                                                          "7\0"
                                                          "7\0\n",
                                                   22)
                                            << stored;
    QTest::newRow("empty file") << readWriteFile() << false << player << QByteArray() << QString()
                                << QByteArray() << QByteArray("not stored: no level-code line");
    QTest::newRow("missing file: not made")
        << Layout([](Place *, const QByteArray &) { return true; }) << false << player
        << QByteArray() << QString() << QByteArray() << QByteArray("not stored: not found");
    QTest::newRow("missing file in a folder that takes no new file: not made")
        << Layout([](Place *place, const QByteArray &) { return noNewFile(place); }) << false
        << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: not found");
    QTest::newRow("symlink followed, kept, its file replaced")
        << linkOwnedBy(0) << true << player << plain << five << rewritten << stored;
    QTest::newRow("read-only file") << fileWith(readOnlyForAll) << false << player << plain << five
                                    << plain << QByteArray("not stored: permission denied");
    QTest::newRow("unreadable file left untouched")
        << fileWith(writeOnlyForAll) << false << player << plain << QString() << plain
        << QByteArray("not stored: permission denied");
    QTest::newRow("permissions kept") << fileWith(ownerReadsAndWritesGroupReads) << false
                                      << RunAs::Caller << plain << five << rewritten << stored;
    QTest::newRow("folder takes no new file: written in place")
        << then(playersFile(), noNewFile) << true << player << plain << five << inPlace << stored;
    QTest::newRow("sticky folder, another's file: written in place") << then(readWriteFile(),
        stickyFolder) << true << player << plain << five << inPlace << stored;
    QTest::newRow("sticky folder, the player's file: replaced")
        << then(playersFile(), stickyFolder) << true << player << plain << five << rewritten
        << stored;
    QTest::newRow("rewritten by root: owner kept")
        << then(readWriteFile(), playerOwned) << true << RunAs::Caller << plain << five << rewritten
        << stored;
    // The same code by the rule that fills the entry: no need to change the file.
    QTest::newRow("read-only file holding the code already")
        << fileWith(readOnlyForAll) << false << player << QByteArray("[autoexec]\nzelkor 77\n")
        << QStringLiteral("77") << QByteArray("[autoexec]\nzelkor 77\n")
        << QByteArray("already stored: permission denied");
    // Which lines hold a code already is the text table holdsCode.
    QTest::newRow("held locked by another program: given up, the code judged")
        << then(readWriteFile(), heldLocked) << false << player << QByteArray("zelkor 77\n")
        << QStringLiteral("77") << QByteArray("zelkor 77\n")
        << QByteArray("already stored: in use");
    QTest::newRow("held locked by another program: given up")
        << then(readWriteFile(), heldLocked) << false << player << plain << five << plain
        << QByteArray("not stored: in use");
    // An open to write breaks the lease: it is waited for as a lock is, and given up as one.
    QTest::newRow("leased by a file server: given up")
        << then(readWriteFile(), leased) << false << player << plain << five << plain
        << QByteArray("not stored: in use");
    QTest::newRow("another account's link in a shared folder: not followed")
        << linkOwnedBy(otherAccountId) << true << player << plain << QString() << plain
        << QByteArray("not stored: unsafe link");
    QTest::newRow("another account's link further down a chain: not followed")
        << chainThroughOthersLink(levelCodeFileName, QStringLiteral("../victim/notes.txt"),
               QStringLiteral("shared/") + levelCodeFileName)
        << true << player << QByteArray("\tnotes\n") << QString() << QByteArray("\tnotes\n")
        << QByteArray("not stored: unsafe link");
    QTest::newRow("another account's link to a folder on the way: not followed")
        << chainThroughOthersLink(QStringLiteral("evil"), QStringLiteral("../victim"),
               QStringLiteral("shared/evil/notes.txt"))
        << true << player << QByteArray("\tnotes\n") << QString() << QByteArray("\tnotes\n")
        << QByteArray("not stored: unsafe link");
    // Written in place, a change is written at any size: one write of the bytes that change.
    const QByteArray pages = "rem " + QByteArray(8000, 'x') + '\n';
    // Overwritten before, the file holds the code with its blanks, one page of them: nothing
    // changes, and nothing is written (not even nothing, which would end on the page before).
    const QByteArray onePage = "zelkor 77" + QByteArray(4096 - 10, ' ') + '\n';
    QTest::newRow("folder takes no new file, one page holding the code: nothing to write")
        << then(playersFile(), noNewFile) << true << player << onePage << QStringLiteral("77")
        << onePage << stored;
    // The new code ends as the old one did: the blanks go after the whole code, before its line
    // end, not into it.
    QTest::newRow("folder takes no new file, a shorter code that ends alike: filled after it")
        << then(playersFile(), noNewFile) << true << player << QByteArray("zelkor 777\n")
        << QStringLiteral("777") << QByteArray("zelkor 77 \n") << stored;
    // The change reaches the file's end, which gains a line end: the blanks go before it.
    QTest::newRow("folder takes no new file, no line end at the end: filled before the last")
        << then(playersFile(), noNewFile) << true << player << QByteArray("  zelkor 5\n  exit")
        << five << QByteArray("zelkor 77\nexit  \n") << stored;
    QTest::newRow("8 KiB, folder takes no new file, a code of one length: overwritten")
        << then(playersFile(), noNewFile) << true << player << "zelkor 12\n" + pages
        << QStringLiteral("12") << "zelkor 77\n" + pages << stored;
    QTest::newRow("8 KiB, folder takes no new file, a longer code: overwritten")
        << then(playersFile(), noNewFile) << true << player << "zelkor 5\n" + pages << five
        << "zelkor 77\n" + pages << stored;
    // 10 KiB of CRLF lines: every line after the code moves, up to the file's end, which is
    // filled up with the 700 bytes its line ends lose.
    QByteArray crlf;
    QByteArray lineFeeds;
    for (int line = 0; line < 700; ++line) {
        crlf += "cycles=" + QByteArray::number(100000 + line) + "\r\n";
        lineFeeds += "cycles=" + QByteArray::number(100000 + line) + '\n';
    }
    QTest::newRow("10 KiB crlf, folder takes no new file, a longer code: overwritten")
        << then(playersFile(), noNewFile) << true << player << "zelkor 5\r\n" + crlf << five
        << "zelkor 77\n" + lineFeeds.chopped(1) + QByteArray(700, ' ') + '\n'
        << stored;
    // The old code's bytes lie on both sides of the page boundary at 4,096 bytes.
    const QByteArray beforeBoundary = "rem " + QByteArray(4096 - 4 - 1 - 7 - 3, 'x') + '\n';
    QTest::newRow("folder takes no new file, a shorter code across a page boundary: overwritten")
        << then(playersFile(), noNewFile) << true << player
        << beforeBoundary + "zelkor 123456\nexit\n"
        << QStringLiteral("123456") << beforeBoundary + "zelkor 77    \nexit\n"
        << stored;
    // Root sees every attribute, so its new file can be given them all.
    QTest::newRow("access list and attribute kept by a new file")
        << then(then(readWriteFile(), playerOwned), accessListAndAttribute) << true << RunAs::Caller
        << plain << five << rewritten << stored;
    // The player's new file carries every attribute the player sees, the access list too.
    QTest::newRow("access list and attribute, a player: kept by a new file")
        << then(playersFile(), accessListAndAttribute) << true << player << plain << five
        << rewritten << stored;
    // As with every editor and Qt's own safe save, a player's store keeps what the player sees.
    QTest::newRow("root's trusted attribute on the player's file: replaced without it") << then(
        playersFile(), trustedAttribute) << true << player << plain << five << rewritten << stored;
    // The new file is made and refused the attribute, removed, and the file itself written.
    QTest::newRow("an attribute the player's new file is refused: written in place")
        << then(playersFile(), securityAttribute) << true << player << plain << five << inPlace
        << stored;
    QTest::newRow("no-dump and no-atime flags kept by a new file")
        << then(readWriteFile(), noDumpNoAtime) << true << RunAs::Caller << plain << five
        << rewritten << stored;
    QTest::newRow("no-dump and no-atime flags, a player: kept by a new file") << then(playersFile(),
        noDumpNoAtime) << true << player << plain << five << rewritten << stored;
    // Even root makes no new file in an immutable folder.
    QTest::newRow("immutable folder, root: written in place")
        << then(readWriteFile(), immutableFolder) << true << RunAs::Caller << plain << five
        << inPlace << stored;
    // A new file there could neither take the old one's name nor go again.
    QTest::newRow("append-only folder, root: written in place")
        << then(readWriteFile(), appendOnlyFolder) << true << RunAs::Caller << plain << five
        << inPlace << stored;
    QTest::newRow("immutable folder, a second name, root: not overwritten")
        << then(then(readWriteFile(), lnBackup), immutableFolder) << true << RunAs::Caller << plain
        << five << plain << QByteArray("not stored: other names in place");
    // A mount keeps its name: no other file can take it, and the file itself is written.
    QTest::newRow("bind-mounted file, root: written in place")
        << then(readWriteFile(), bindMounted) << true << RunAs::Caller << plain << five << inPlace
        << stored;
    // Other names keep the old bytes, as after an editor's save: the file is replaced.
    QTest::newRow("second name: replaced, the backup keeps its bytes")
        << then(readWriteFile(), lnBackup) << true << RunAs::Caller << plain << five << rewritten
        << stored;
    QTest::newRow("snapshot made with cp -al: replaced, the snapshot keeps its bytes")
        << then(readWriteFile(), snapshotted) << true << RunAs::Caller << plain << five << rewritten
        << stored;
    QTest::newRow("second name, a player: replaced, the backup keeps its bytes")
        << then(playersFile(), lnBackup) << true << player << plain << five << rewritten << stored;
    QTest::newRow("snapshot made with cp -al, a player: replaced, the snapshot keeps its bytes")
        << then(playersFile(), snapshotted) << true << player << plain << five << rewritten
        << stored;
    // Written in place, every name would take the code: nothing is written.
    QTest::newRow("second name, folder takes no new file, a player: not overwritten")
        << then(then(playersFile(), lnBackup), noNewFile) << true << player << plain << five
        << plain << QByteArray("not stored: other names in place");
    // The folder takes files, but none of the player's could be in root's group: one name only
    // helps.
    QTest::newRow("second name, the player's file in root's group: not overwritten")
        << then(then(readWriteFile(), rootsGroup), lnBackup) << true << player << plain << five
        << plain << QByteArray("not stored: other names not replaceable");
    QTest::newRow("sparse 100 GB: too large")
        << Layout(sparse100GB) << false << player << QByteArray() << QString() << QByteArray()
        << QByteArray("not stored: too large");
    QTest::newRow("folder name not valid UTF-8")
        << Layout(nonUtf8Folder) << true << player << plain << five << rewritten << stored;
    QTest::newRow("link into a folder whose name is not valid UTF-8")
        << Layout(linkIntoNonUtf8Folder) << true << player << plain << five << rewritten << stored;
}

// Every row reads and rewrites in a process of its own, most as a player without privileges,
// so that permissions apply and a crash or a hang shows as a failed row.
void TestLevelCodeFile::whatIsInTheFilesPlace()
{
    QFETCH(Layout, layout);
    QFETCH(bool, needsRoot);
    QFETCH(RunAs, runAs);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);
    QFETCH(QByteArray, result);
    if (needsRoot && geteuid() != 0)
        QSKIP("needs root, to set up files of another account");

    QTemporaryDir root;
    Place place;
    place.folder = openFolder(root);
    place.workFolder = place.folder;
    place.path = place.folder + QLatin1Char('/') + levelCodeFileName;
    place.file = place.path;
    // Before the row's files go with the temporary folder.
    const auto undo = qScopeGuard([&place] {
        for (const QStringList &command : qAsConst(place.undo))
            run(command);
    });
    QVERIFY(layout(&place, content));
    if (!place.skipped.isEmpty())
        QSKIP(qPrintable(place.skipped));
    QProcess holder;
    if (place.hold == QLatin1String("lock"))
        QCOMPARE(holdFile(&holder, place.workFolder), QByteArray("locked\n"));
    if (place.hold == QLatin1String("lease"))
        QCOMPARE(holdFile(&holder, place.workFolder, place.hold), QByteArray("leased\n"));
    const bool regular = QFileInfo(place.file).isFile();
    const QByteArray access = regular ? accessOf(place.file) : QByteArray();
    const QString kind = kindOf(place.path);
    const QFile::Permissions permissions = QFileInfo(place.file).permissions();
    const uint owner = ownerOf(place.file);
    const int flags = inodeFlagsOf(place.file);
    const qint64 size = QFileInfo(place.file).size();
    QStringList entries;
    addFolderNamesOf(place.folder, &entries);
    addFolderNamesOf(QFileInfo(place.file).path(), &entries);

    RUN_TOOL(read, runAs, place.workFolder, { QStringLiteral("read") });
    QCOMPARE(QString::fromUtf8(read.output), code + QLatin1Char('\n'));
    RUN_TOOL(written, runAs, place.workFolder, { QStringLiteral("write"), QStringLiteral("77") });
    QCOMPARE(written.output, result + '\n');
    holder.kill();
    holder.waitForFinished();

    QCOMPARE(kindOf(place.path), kind);
    if (size > maxLevelCodeFileSize) {
        QCOMPARE(QFileInfo(place.file).size(), size);
    } else if (regular) {
        QCOMPARE(readBytes(place.file), after);
        QCOMPARE(QFileInfo(place.file).permissions(), permissions);
        QCOMPARE(accessLines(accessOf(place.file), QByteArray()),
            accessLines(access, place.unseenAttribute));
        // A player cannot give a new file away; root and a rewrite in place keep the owner.
        if (runAs == RunAs::Caller || owner == playerId
            || QFileInfo(place.folder).permissions() != QFile::Permissions(0x7777)) {
            QCOMPARE(ownerOf(place.file), owner);
        }
        QCOMPARE(inodeFlagsOf(place.file), flags);
        for (const QString &otherName : qAsConst(place.otherNames))
            QCOMPARE(readBytes(otherName), content);
    }
    // No file is made anywhere else, not even at a link's target, and none is left behind.
    QStringList entriesAfter;
    addFolderNamesOf(place.folder, &entriesAfter);
    addFolderNamesOf(QFileInfo(place.file).path(), &entriesAfter);
    QCOMPARE(entriesAfter, entries);
}

// Whatever stands in the file's place that is not a regular file, or a link to one, reads as
// no code and is left as it is; nothing blocks on opening it.
void TestLevelCodeFile::notRegularInTheFilesPlace_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::addColumn<RunAs>("runAs");

    const auto linkTo = [](const QString &target) {
        return Layout(
            [target](Place *place, const QByteArray &) { return link(place->path, target); });
    };
    QTest::newRow("directory") << Layout([](Place *place, const QByteArray &) {
        return QDir().mkdir(place->path);
    }) << RunAs::Unprivileged;
    QTest::newRow("dangling symlink") << linkTo(QStringLiteral("real.conf")) << RunAs::Unprivileged;
    QTest::newRow("fifo") << Layout([](Place *place, const QByteArray &) {
        return fifo(place->path);
    }) << RunAs::Unprivileged;
    QTest::newRow("link to /dev/zero")
        << linkTo(QStringLiteral("/dev/zero")) << RunAs::Unprivileged;
    QTest::newRow("link to /dev/urandom")
        << linkTo(QStringLiteral("/dev/urandom")) << RunAs::Unprivileged;
    // The zero device's numbers, in the test's own folder; only root may make it.
    QTest::newRow("device node, rewritten by root") << Layout([](Place *place, const QByteArray &) {
        if (mknod(QFile::encodeName(place->path).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
            place->skipped = QStringLiteral("cannot make a device node here (not root, or nodev)");
        return true;
    }) << RunAs::Caller;
}

void TestLevelCodeFile::notRegularInTheFilesPlace()
{
    QFETCH(Layout, layout);
    QFETCH(RunAs, runAs);

    QTemporaryDir root;
    Place place;
    place.folder = openFolder(root);
    place.workFolder = place.folder;
    place.path = place.folder + QLatin1Char('/') + levelCodeFileName;
    QVERIFY(layout(&place, QByteArray()));
    if (!place.skipped.isEmpty())
        QSKIP(qPrintable(place.skipped));
    const QString kind = kindOf(place.path);
    const QStringList entries = folderEntries(place.folder);

    RUN_TOOL(read, runAs, place.folder, { QStringLiteral("read") });
    QCOMPARE(read.output, QByteArray("\n"));
    RUN_TOOL(written, runAs, place.folder, { QStringLiteral("write"), QStringLiteral("77") });
    QCOMPARE(written.output, QByteArray("not stored: not regular\n"));
    QCOMPARE(kindOf(place.path), kind);
    QCOMPARE(folderEntries(place.folder), entries);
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
    // Large enough, within the size of a level-code file, that the rewrite's text work
    // outlasts the swap.
    const QByteArray content = levelCodeFile(45000);
    const QByteArray victimContent("echo the player's own file\n");
    for (const auto &[path, bytes] : { std::pair { target, content }, { victim, victimContent } }) {
        QVERIFY(writeBytes(path, bytes));
        QVERIFY(ownedByPlayer(path));
    }
    QVERIFY(link(folder + QLatin1Char('/') + levelCodeFileName, QStringLiteral("real.conf")));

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

    // Root, whose new file takes the old one's place: a player's would be written in place.
    RUN_TOOL(written, RunAs::Caller, folder, { QStringLiteral("write"), QStringLiteral("77") });
    QVERIFY(swapper.waitForFinished(10000));
    QCOMPARE(swapper.exitCode(), 0);
    QCOMPARE(QFile::symLinkTarget(folder + QLatin1Char('/') + levelCodeFileName), victim);
    QCOMPARE(readBytes(victim), victimContent);
    QCOMPARE(written.output, QByteArray("stored: none\n"));
    QCOMPARE(readBytes(target), levelCodeFileWith(45000, "77"));
}

// Some file systems tell no size, or a smaller one than they give (/proc, some network and FUSE
// file systems): such a file is read on to its end, or to the limit. A read that the system
// fails fails the whole.
void TestLevelCodeFile::readWhatTheSystemGives_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<StoreError>("error");

    const QString noSizeTold = QStringLiteral("/proc/version");
    QTest::newRow("no size told: read whole")
        << noSizeTold << qint64(maxLevelCodeFileSize) << StoreError::None;
    QTest::newRow("no size told, longer than the limit: too large")
        << noSizeTold << qint64(16) << StoreError::TooLarge;
    // Its first bytes are in no page of the process: the read fails (EIO), as on a bad disk.
    QTest::newRow("a read that fails: other")
        << QStringLiteral("/proc/self/mem") << qint64(maxLevelCodeFileSize) << StoreError::Other;
}

void TestLevelCodeFile::readWhatTheSystemGives()
{
    QFETCH(QString, path);
    QFETCH(qint64, maxSize);
    QFETCH(StoreError, error);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(0));
    QByteArray whole;
    if (error == StoreError::None) {
        whole = file.readAll();
        QVERIFY(whole.size() > 16);
    }

    QByteArray bytes;
    QCOMPARE(readRegularFile(path, maxSize, &bytes, LinkRule::FollowSafeLinks), error);
    if (error == StoreError::None)
        QCOMPARE(bytes, whole);
}

#endif

QTEST_GUILESS_MAIN(TestLevelCodeFile)
#include "tst_levelcodefile.moc"
