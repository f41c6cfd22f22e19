// The launcher's mode without a window, `vorrisk-launcher --store-level-code FOLDER CODE`, run
// as the shipped program: what reaches the file, and the exit status of each outcome.
#include "elevation.h"
#include "fileplace.h"
#include "levelcodefile.h"
#include "storecommand.h"
#include "storereasons.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtTest>

#include <functional>

#ifdef Q_OS_WIN
#    include <windows.h>

#    include <shellapi.h>
#else
#    include <sys/stat.h>
#    include <unistd.h>
#endif

using namespace TestSupport;

namespace {

const QString gameName = QStringLiteral("Zelkor Deluxe");
const QByteArray before("[autoexec]\r\n  zelkor   5\r\nexit\r\n");

// A game folder in a folder of its own, where the program runs; what a row lays out there.
struct Game
{
    QString root;
    QString folder;
    QString file;
    QStringList wrapper; // what the program runs behind
    QString result; // where the file is to be read after the run, where not at file
    QString skipped;
    std::unique_ptr<QProcess> holder; // holds the file's lock
    QString madeOutside; // a file the row made outside root, removed when the row ends

    Game() = default;
    Game(const Game &) = delete;
    Game &operator=(const Game &) = delete;
    ~Game()
    {
        if (!madeOutside.isEmpty())
            QFile::remove(madeOutside);
    }
};

using Setup = std::function<bool(Game *)>;

QString launcher()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../vorrisk-launcher")
#ifdef Q_OS_WIN
            + QStringLiteral(".exe")
#endif
        );
}

// What the regular file at path holds; null for anything else, which is not opened.
QByteArray contentOf(const QString &path)
{
    return QFileInfo(path).isFile() ? readBytes(path) : QByteArray();
}

bool asIs(Game *)
{
    return true;
}

Setup withContent(const QByteArray &content)
{
    return [content](Game *game) { return writeBytes(game->file, content); };
}

// The row's plain file, then what extra lays out.
Setup plainAnd(bool (*extra)(Game *))
{
    return [extra](Game *game) { return writeBytes(game->file, before) && extra(game); };
}

// Another program holds the file's lock until the row ends.
bool heldLock(Game *game)
{
    game->holder = std::make_unique<QProcess>();
    return FilePlace::holdFile(game->holder.get(), game->folder).startsWith("locked");
}

bool otherName(Game *game)
{
    return FilePlace::secondName(game->file, game->folder + QLatin1String("/other.conf"));
}

// The game's folder moved to path, with the row's plain file in it.
bool plainIn(Game *game, const QString &folder)
{
    game->folder = folder;
    game->file = QDir(folder).filePath(QStringLiteral("dosbox_zelkor_vorrisk.conf"));
    return QDir().mkpath(folder) && writeBytes(game->file, before);
}

// A folder whose path, with the file's name, is longer than MAX_PATH (260) on Windows.
bool longFolder(Game *game)
{
    return plainIn(game, game->root + QLatin1Char('/') + QString(240, QLatin1Char('L')));
}

bool tooLarge(Game *game)
{
    QFile file(game->file);
    return file.open(QIODevice::ReadWrite) && file.resize(65 * 1024 * 1024 + 1);
}

#ifndef Q_OS_WIN
// Whether the tests run as root, as the row needs; where not, the row is skipped.
bool asRoot(Game *game)
{
    if (geteuid() == 0)
        return true;
    game->skipped = QStringLiteral("needs root");
    return false;
}

bool linkInPlace(Game *game)
{
    return QFile::rename(game->file, game->folder + QLatin1String("/real.conf"))
        && FilePlace::link(game->file, QStringLiteral("real.conf"));
}

// The player may read the game's files but not change them, as in a system-wide installation.
bool ownedByRoot(Game *game)
{
    if (!asRoot(game))
        return true;
    return chmod(QFile::encodeName(game->folder).constData(), 0755) == 0
        && chmod(QFile::encodeName(game->file).constData(), 0644) == 0;
}

// The game's folder is reached through a link that another account put in a shared folder.
bool unsafeLinkOnTheWay(Game *game)
{
    if (!asRoot(game))
        return true;
    const QString shared = game->root + QLatin1String("/shared");
    const QString link = shared + QLatin1String("/game");
    return QDir().mkdir(shared) && chmod(QFile::encodeName(shared).constData(), 0777) == 0
        && FilePlace::link(link, game->folder) && FilePlace::ownedByPlayer(link);
}

bool readOnlyDisk(Game *game)
{
    if (!asRoot(game))
        return true;
    game->wrapper = QStringList { QStringLiteral("unshare"), QStringLiteral("-m"),
        QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && "
                       "exec \"$@\""),
        game->folder };
    return true;
}

bool fullDisk(Game *game)
{
    if (!asRoot(game))
        return true;
    // The file is put on the full disk from a copy outside it.
    const QString copy = game->root + QLatin1String("/before.conf");
    game->result = game->root + QLatin1String("/after.conf");
    game->wrapper = QStringList { QStringLiteral("unshare"), QStringLiteral("-m"),
        QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
        QStringLiteral(FULL_DISK_SCRIPT), game->folder, QStringLiteral("777"), copy, game->result,
        game->root + QLatin1String("/entries.txt") };
    return QFile::copy(game->file, copy);
}

// The game's folder is reached through a link, as a player's ~/Games may be.
bool linkToTheFolder(Game *game)
{
    return FilePlace::link(game->root + QLatin1String("/linked"), game->folder);
}

// The code argument, added by the shell: bytes that are not UTF-8.
bool codeNotUtf8(Game *game)
{
    game->wrapper = QStringList { QStringLiteral("sh"), QStringLiteral("-c"),
        QStringLiteral("exec \"$@\" \"$(printf 'ab\\377cd')\""), QStringLiteral("sh") };
    return writeBytes(game->file, before);
}

// The game in a folder of the player's, the file the player's too, holding content: as a
// player's own installation (~/Games) or a copy of the game is.
Setup playersGame(const QByteArray &content)
{
    return [content](Game *game) {
        return writeBytes(game->file, content)
            && (geteuid() != 0
                || (FilePlace::ownedByPlayer(game->folder)
                    && FilePlace::ownedByPlayer(game->file)));
    };
}

// A level-code file of about kib KiB (lines of 18 bytes, or 17 simplified), with CRLF line ends
// or indented lines, holding code in its middle; simplified, as a store writes it, where
// simplified is true.
QByteArray sizedFile(int kib, bool crlf, const QByteArray &code, bool simplified)
{
    const QByteArray lineEnd = crlf && !simplified ? "\r\n" : "\n";
    const QByteArray indent = crlf || simplified ? "" : " ";
    QByteArray before;
    QByteArray after;
    for (int line = 0; line < kib * 1024 / 18; ++line)
        (line % 2 ? after : before)
            += indent + "rem line " + QByteArray::number(100000 + line) + lineEnd;
    return "[autoexec]" + lineEnd + before + indent + "zelkor " + code + lineEnd + after;
}

bool sizeLimit(Game *game)
{
    game->wrapper = QStringList { QStringLiteral("prlimit"), QStringLiteral("--fsize=100"),
        QStringLiteral("--") };
    return true;
}
#endif

// The documented exit statuses (docs/store-mode.md), their reasons, names and words, written
// out: scripts rely on each number, and players read the words.
struct Documented
{
    int status;
    StoreError reason;
    const char *name;
    const char *words;
};
const Documented documentedStatuses[] = {
    { 2, StoreError::NoLevelCodeLine, "no level-code line",
        "The file has no level-code line to hold the code." },
    { 3, StoreError::NotFound, "not found", "There is no such file." },
    { 4, StoreError::NotRegular, "not regular", "It is not a regular file." },
    { 5, StoreError::UnsafeLink, "unsafe link",
        "It is a link that another account put in a shared folder." },
    { 6, StoreError::Link, "link",
        "It is a link, which is not followed with an administrator's rights." },
    { 7, StoreError::OtherNames, "other names",
        "The file has other names too (hard links), and is not changed with an administrator's "
        "rights." },
    { 8, StoreError::TooLarge, "too large",
        "The file is, or would become, too large to be a level-code file." },
    { 9, StoreError::PermissionDenied, "permission denied",
        "You are not allowed to change the file (permission denied)." },
    { 10, StoreError::ReadOnly, "read-only", "The file or its disk is read-only." },
    { 11, StoreError::NoRoom, "no room", "The disk is full." },
    { 12, StoreError::SizeLimit, "size limit",
        "The file would be larger than this program may write." },
    { 13, StoreError::InUse, "in use", "The file is in use by another program." },
    { 14, StoreError::KeptChanging, "kept changing",
        "Another program kept changing the file while it was being saved." },
    { 15, StoreError::Other, "other", "The file could not be written." },
    { 16, StoreError::CannotHoldCode, "cannot hold code",
        "The file's text encoding cannot hold the level code as typed." },
    { 18, StoreError::OtherNamesInPlace, "other names in place",
        "The file has other names too (hard links), and can only be overwritten here, not "
        "replaced: that would change every name. The launcher may not add a file to the game's "
        "folder: let it, or give the file one name only." },
    { 19, StoreError::OtherNamesNotReplaceable, "other names not replaceable",
        "The file has other names too (hard links), and can only be overwritten here, not "
        "replaced: that would change every name. A new file could not keep the file's owner, "
        "group or attributes: give the file one name only." },
};

#ifndef Q_OS_WIN
QHash<int, QString> documentedWords()
{
    QHash<int, QString> words;
    for (const Documented &row : documentedStatuses)
        words.insert(row.status, QString::fromUtf8(row.words));
    return words;
}
#endif

} // namespace

class TestStoreCommand : public QObject
{
    Q_OBJECT

private slots:
    void everyReasonHasItsOwnRow_data();
    void everyReasonHasItsOwnRow();
    void everyReasonIsDocumented();
    void store_data();
    void store();
    void refusedBeforeTheFile_data();
    void refusedBeforeTheFile();
#ifdef Q_OS_WIN
    void quotingRoundTrip_data();
    void quotingRoundTrip();
#endif
};

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(RunAs)
Q_DECLARE_METATYPE(StoreError)

void TestStoreCommand::everyReasonHasItsOwnRow_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<StoreError>("reason");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("words");

    for (const Documented &row : documentedStatuses) {
        QTest::addRow("%d: %s", row.status, row.name)
            << row.status << row.reason << QByteArray(row.name) << QString::fromUtf8(row.words);
    }
}

// Each reason a file does not hold the code has its documented status, words and name, and the
// status read back gives the reason.
void TestStoreCommand::everyReasonHasItsOwnRow()
{
    QFETCH(int, status);
    QFETCH(StoreError, reason);
    QFETCH(QByteArray, name);
    QFETCH(QString, words);

    const StoreReason row = storeReason(reason);
    QCOMPARE(row.exitStatus, status);
    QCOMPARE(QByteArray(row.name), name);
    QCOMPARE(row.words, words);
    QCOMPARE(storeReasonOf(status), reason);
    const StoreResult result { StoreResult::Outcome::NotStored, reason, QString() };
    QCOMPARE(exitStatusFor(result), status);
    QCOMPARE(storeResultOf(status).error, reason);
}

// Every reason there is (up to StoreError::Count, the last) has one of the documented statuses,
// and a status of its own: a reason added without a documented status fails here.
void TestStoreCommand::everyReasonIsDocumented()
{
    // 17 is given no more: a change that can only be overwritten is written at any size.
    const QSet<int> documented { 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19 };
    for (int value = 0; value < int(StoreError::Count); ++value) {
        const auto reason = StoreError(value);
        // No failure, and the player's own close of the window, which nobody is told of.
        if (reason == StoreError::None || reason == StoreError::Abandoned)
            continue;
        const StoreReason row = storeReason(reason);
        QVERIFY2(documented.contains(row.exitStatus), row.name);
        QCOMPARE(storeReasonOf(row.exitStatus), reason);
    }
}

void TestStoreCommand::store_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<RunAs>("runAs");
    // FOLDER as given, from the folder that holds the game's folder; the arguments end there
    // where no code is given.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("code");
    QTest::addColumn<int>("status");
    // What the file holds after; null where it is to be as it was.
    QTest::addColumn<QByteArray>("after");

    const RunAs caller = RunAs::Caller;
#ifdef Q_OS_WIN
    // Under Wine a file is only ever overwritten: it keeps its size, filled up with blanks
    // before its last line end, where the change from CRLF line ends ends.
    const bool overwrittenOnly
        = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
#else
    const bool overwrittenOnly = false;
#endif
    const auto storedAs = [&](const QByteArray &stored) {
        const int lost = int(before.size() - stored.size());
        return overwrittenOnly && lost > 0 ? stored.chopped(1) + QByteArray(lost, ' ') + '\n'
                                           : stored;
    };
    const QStringList code77 { QStringLiteral("77") };
    const QByteArray stored = overwrittenOnly ? QByteArray("[autoexec]\nzelkor 77\nexit      \n")
                                              : QByteArray("[autoexec]\nzelkor 77\nexit\n");
    const auto storedCode = [&](const QString &code) {
        return storedAs(QByteArray("[autoexec]\nzelkor ") + code.toLocal8Bit() + "\nexit\n");
    };
    const Setup plain = withContent(before);

    // Codes reach the file whole, as the player typed them or a script passed them.
    const QStringList codes {
        QStringLiteral("C:\\level\\\\\"7\""),
        QStringLiteral("trailing\\"),
        QStringLiteral("trailing\\\\"),
        QStringLiteral("-style"),
        QStringLiteral("-reverse"),
        QStringLiteral("--store-level-code"),
        QStringLiteral("-platform"),
        QStringLiteral("Za\u017c\u00f3\u0142\u0107"),
        QString(),
        QString(30000, QLatin1Char('7')),
    };
    for (const QString &code : codes) {
        QTest::addRow("code %s", qPrintable(code.left(24)))
            << plain << caller << gameName << QStringList { code } << 0 << storedCode(code);
    }
    // A code is one word, by the entry's rule: the game reads the first word of its line, the
    // entry the last one.
    const std::pair<const char *, QString> notOneWord[] = {
        { "a blank", QStringLiteral("A B") },
        { "a tab", QStringLiteral("A\tB") },
        { "blanks around", QStringLiteral(" 5 ") },
        { "quoted words", QStringLiteral("say \"hi\" \"\"") },
        { "an option and its value", QStringLiteral("-platform offscreen") },
        { "a no-break space", QStringLiteral("A\u00a0B") },
        { "a line separator", QStringLiteral("A\u2028B") },
        { "an ideographic space", QStringLiteral("A\u3000B") },
        { "a vertical tab", QStringLiteral("A\vB") },
    };
    for (const auto &row : notOneWord) {
        QTest::addRow("1: not one word, %s", row.first)
            << plain << caller << gameName << QStringList { row.second } << 1 << QByteArray();
    }

    // Letters of no code page reach the file whole where it can hold them.
    QTest::newRow("code of no code page, in a UTF-8 file")
        << withContent("\xEF\xBB\xBF[autoexec]\r\n  zelkor 5\r\n") << caller << gameName
        << QStringList { QStringLiteral("\u0416\u0430\u0440\u6f22") } << 0
        << QByteArray("\xEF\xBB\xBF[autoexec]\nzelkor \xD0\x96\xD0\xB0\xD1\x80\xE6\xBC\xA2\n");

    // The folder as a script may give it.
    QTest::newRow("folder with a trailing separator")
        << plain << caller << gameName + QLatin1Char('/') << code77 << 0 << stored;
#ifdef Q_OS_WIN
    QTest::newRow("folder with a trailing backslash")
        << plain << caller << gameName + QLatin1Char('\\') << code77 << 0 << stored;
#endif
    QTest::newRow("folder by its full path")
        << plain << caller << QStringLiteral("<full>") << code77 << 0 << stored;
    QTest::newRow("folder longer than MAX_PATH")
        << Setup(longFolder) << caller << QStringLiteral("<full>") << code77 << 0 << stored;
#ifdef Q_OS_WIN
    // A drive's root folder keeps its backslash: without it, the path names the volume.
    QTest::newRow("a drive's root folder") << Setup([](Game *game) {
        const QString root = QDir(game->root).rootPath();
        game->madeOutside = QDir(root).filePath(QStringLiteral("dosbox_zelkor_vorrisk.conf"));
        return !QFileInfo::exists(game->madeOutside) && plainIn(game, root);
    }) << caller << QStringLiteral("<full>")
                                           << code77 << 0 << stored;
#endif

    // One row for each exit status.
    QTest::newRow("1: no code") << plain << caller << gameName << QStringList() << 1
                                << QByteArray();
    QTest::newRow("1: empty folder") << plain << caller << QString() << code77 << 1 << QByteArray();
    QTest::newRow("2: no level-code line") << withContent("[autoexec]\r\n  exit\r\n") << caller
                                           << gameName << code77 << 2 << QByteArray();
    QTest::newRow("3: no file") << Setup(asIs) << caller << gameName << code77 << 3 << QByteArray();
    // No name longer than the file system allows can be there.
    QTest::newRow("3: a folder name longer than the file system allows")
        << plain << caller << gameName + QLatin1Char('/') + QString(300, QLatin1Char('N')) << code77
        << 3 << QByteArray();
    // A name's line break is written escaped: the failure stays one line.
    QTest::newRow("3: a folder name with a line break")
        << plain << caller << QStringLiteral("Zelkor\nDeluxe") << code77 << 3 << QByteArray();
    QTest::newRow("4: a folder in the file's place")
        << Setup([](Game *game) { return QDir().mkdir(game->file); }) << caller << gameName
        << code77 << 4 << QByteArray();
    QTest::newRow("7: the file has another name")
        << plainAnd(otherName) << caller << gameName << code77 << 7 << QByteArray();
#ifndef Q_OS_WIN
    QTest::newRow("7: a snapshot made with cp -al") << plainAnd([](Game *game) {
        return !FilePlace::snapshot(game->file, game->root + QLatin1String("/snapshot")).isEmpty();
    }) << caller << gameName << code77 << 7 << QByteArray();
#endif
    QTest::newRow("8: too large") << plainAnd(tooLarge) << caller << gameName << code77 << 8
                                  << QByteArray();
    QTest::newRow("13: another program holds the lock")
        << plainAnd(heldLock) << caller << gameName << code77 << 13 << QByteArray();
#ifdef Q_OS_WIN
    // The file is in the ANSI code page (1250), which has no Cyrillic. (A read-only attribute
    // stops no write of root's under Wine: tests/wine/administrator.sh shows it as a player.)
    QTest::newRow("16: letters the file's code page lacks")
        << plain << caller << gameName << QStringList { QStringLiteral("\u0416\u0430\u0440") } << 16
        << QByteArray();
#else
    const RunAs player = RunAs::Unprivileged;
    // The player's own file is replaced at any size, whatever its line ends, indents or code.
    for (const int kib : { 5, 10, 40 }) {
        for (const bool crlf : { true, false }) {
            for (const char *code : { "1234567", "54321", "54" }) {
                QTest::addRow("0: the player's %d KiB file, %s, code %s", kib,
                    crlf ? "crlf" : "indented", code)
                    << playersGame(sizedFile(kib, crlf, "12345", false)) << player << gameName
                    << QStringList { QString::fromLatin1(code) } << 0
                    << sizedFile(kib, crlf, code, true);
            }
        }
    }
    // Held already: every level-code line is the one a store of the code writes.
    QTest::newRow("0: read-only for the player, the code is there") << Setup([](Game *game) {
        return writeBytes(game->file, "[autoexec]\r\nzelkor 5\r\nexit\r\n") && ownedByRoot(game);
    }) << player << gameName << QStringList { QStringLiteral("5") } << 0
                                                                    << QByteArray();
    // Which lines hold a code already is the text table holdsCode in tst_levelcodefile.
    // The file of old Mac line ends: each carriage return ends a line.
    QTest::newRow("0: carriage returns alone end lines")
        << withContent("zelkor 12\r[sdl]\rfullscreen=false\routput=opengl\r") << caller << gameName
        << QStringList { QStringLiteral("NEW") } << 0
        << QByteArray("zelkor NEW\n[sdl]\nfullscreen=false\noutput=opengl\n");
    // Valid UTF-8 is text, a leading zero-width no-break space (a byte-order mark's bytes)
    // included.
    QTest::newRow("0: a code that begins with U+FEFF")
        << plain << caller << gameName << QStringList { QStringLiteral("\uFEFF7") } << 0
        << QByteArray("[autoexec]\nzelkor \xEF\xBB\xBF"
                      "7\nexit\n");
    QTest::newRow("0: a folder that begins with U+FEFF") << Setup([](Game *game) {
        const QString folder = game->root + QStringLiteral("/\uFEFFgame");
        game->result = folder + QLatin1String("/dosbox_zelkor_vorrisk.conf");
        return QDir().mkdir(folder) && writeBytes(game->result, "zelkor 5\r\n");
    }) << caller << QStringLiteral("\uFEFFgame") << code77
                                                         << 0 << QByteArray("zelkor 77\n");
    // Written as Latin-1, the code's bytes would make the file UTF-8, which reads as another
    // code.
    QTest::newRow("16: a code that would read back as another")
        << withContent("zelkor \xe9\n") << caller << gameName
        << QStringList { QStringLiteral("\u00C3\u00A9") } << 16 << QByteArray();
    QTest::newRow("4: a FIFO in the file's place")
        << Setup([](Game *game) { return FilePlace::fifo(game->file); }) << caller << gameName
        << code77 << 4 << QByteArray();
    QTest::newRow("5: another account's link on the way")
        << plainAnd(unsafeLinkOnTheWay) << caller << QStringLiteral("shared/game") << code77 << 5
        << QByteArray();
    QTest::newRow("6: a link in the file's place")
        << plainAnd(linkInPlace) << caller << gameName << code77 << 6 << QByteArray();
    // Only the file itself is taken: a link there is not followed, wherever it leads.
    QTest::newRow("6: a link in the file's place that leads to nothing") << Setup([](Game *game) {
        return FilePlace::link(game->file, QStringLiteral("gone.conf"));
    }) << caller << gameName << code77 << 6 << QByteArray();
    QTest::newRow("9: read-only for the player")
        << plainAnd(ownedByRoot) << player << gameName << code77 << 9 << QByteArray();
    QTest::newRow("10: read-only disk")
        << plainAnd(readOnlyDisk) << caller << gameName << code77 << 10 << QByteArray();
    QTest::newRow("11: full disk")
        << plainAnd(fullDisk) << caller << QStringLiteral(".") << code77 << 11 << QByteArray();
    QTest::newRow("12: file size limit")
        << plainAnd(sizeLimit) << caller << gameName
        << QStringList { QString(200, QLatin1Char('7')) } << 12 << QByteArray();
    // A file that is not UTF-8 is read and written as Latin-1, which has no Polish letters.
    QTest::newRow("1: a code that is not UTF-8")
        << Setup(codeNotUtf8) << caller << gameName << QStringList() << 1 << QByteArray();
    // One limit on a code's length: a longer code is refused whole, not cut.
    QTest::newRow("0: a code as long as a code may be")
        << plain << caller << gameName << QStringList { QString(maxCodeLength, QLatin1Char('7')) }
        << 0 << storedCode(QString(maxCodeLength, QLatin1Char('7')));
    QTest::newRow("1: a code one character longer")
        << plain << caller << gameName
        << QStringList { QString(maxCodeLength + 1, QLatin1Char('7')) } << 1 << QByteArray();
    // A missing file or folder is told as such, however the path is reached.
    QTest::newRow("3: no file, the folder reached through a link")
        << Setup(linkToTheFolder) << caller << QStringLiteral("linked") << code77 << 3
        << QByteArray();
    QTest::newRow("3: no folder, reached through a link")
        << Setup(linkToTheFolder) << caller << QStringLiteral("linked/missing") << code77 << 3
        << QByteArray();
    QTest::newRow("16: letters the file's encoding lacks")
        << withContent("[autoexec]\nrem caf\xe9\nzelkor 5\n") << caller << gameName
        << QStringList { QStringLiteral("Za\u017c\u00f3\u0142\u0107") } << 16 << QByteArray();
    QTest::newRow("0: letters the file's encoding has")
        << withContent("[autoexec]\nrem caf\xe9\nzelkor 5\n") << caller << gameName
        << QStringList { QStringLiteral("caf\u00e9") } << 0
        << QByteArray("[autoexec]\nrem caf\xe9\nzelkor caf\xe9\n");
#endif
}

void TestStoreCommand::store()
{
    QFETCH(Setup, setup);
    QFETCH(RunAs, runAs);
    QFETCH(QString, folder);
    QFETCH(QStringList, code);
    QFETCH(int, status);
    QFETCH(QByteArray, after);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Others may reach what is inside, as a player without privileges must.
    QVERIFY(QFile::setPermissions(root.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup
            | QFile::ExeOther));
    Game game;
    game.root = root.path();
    game.folder = root.filePath(gameName);
    game.file = game.folder + QLatin1String("/dosbox_zelkor_vorrisk.conf");
    QVERIFY(QDir().mkdir(game.folder));
    QVERIFY(setup(&game));
    if (!game.skipped.isEmpty())
        QSKIP(qPrintable(game.skipped));
    const QByteArray old = contentOf(game.file);
    const QStringList entries = folderEntries(game.folder);

    const QStringList arguments = QStringList { QStringLiteral("--store-level-code"),
        folder == QLatin1String("<full>") ? game.folder : folder }
        + code;
    QString native;
#ifdef Q_OS_WIN
    // As the launcher passes them on to itself.
    native = windowsCommandLine(arguments);
#else
    // The mode needs no display: a script or an elevated step may have none.
    game.wrapper = QStringList { QStringLiteral("env"), QStringLiteral("-u"),
        QStringLiteral("DISPLAY"), QStringLiteral("-u"), QStringLiteral("WAYLAND_DISPLAY"),
        QStringLiteral("-u"), QStringLiteral("QT_QPA_PLATFORM") }
        + game.wrapper;
#endif
    const ToolRun run
        = runProgram(launcher(), folder == QLatin1String(".") ? game.folder : game.root, arguments,
            runAs, game.wrapper, native);
    if (game.holder) {
        game.holder->kill();
        game.holder->waitForFinished();
    }
    if (!run.skipped.isEmpty())
        QSKIP(qPrintable(run.skipped));
    QVERIFY2(run.finished && !run.crashed, run.errors.constData());
    QCOMPARE(run.exitCode, status);
#ifndef Q_OS_WIN
    // A failure is told in one line; a store says nothing.
    QCOMPARE(run.errors.count('\n'), status == 0 ? 0 : 1);
    if (folder.contains(QLatin1Char('\n')))
        QVERIFY2(run.errors.startsWith("Zelkor\\u000ADeluxe/"), run.errors.constData());
    // The line, written out: the file as FOLDER names it, and the documented words.
    if (status > storeCommandUsageStatus && !folder.contains(QLatin1Char('\n'))) {
        const QString named = folder == QLatin1String("<full>") ? game.folder : folder;
        QCOMPARE(QString::fromUtf8(run.errors),
            QDir(named).filePath(QStringLiteral("dosbox_zelkor_vorrisk.conf")) + QLatin1String(": ")
                + documentedWords().value(status) + QLatin1Char('\n'));
    }
#endif
    const QString result = game.result.isEmpty() ? game.file : game.result;
    QCOMPARE(contentOf(result), after.isNull() ? old : after);
    // Nothing is made or left beside the file, and no file where there was none.
    QCOMPARE(folderEntries(game.folder), entries);
}

void TestStoreCommand::refusedBeforeTheFile_data()
{
    // After the program's name and the option.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("allText");

    const QString folder = QStringLiteral("<game>");
    QTest::newRow("no code") << QStringList { folder } << true;
    QTest::newRow("two codes") << QStringList { folder, QStringLiteral("1"), QStringLiteral("2") }
                               << true;
    QTest::newRow("empty folder") << QStringList { QString(), QStringLiteral("77") } << true;
    QTest::newRow("not text") << QStringList { folder, QStringLiteral("77") } << false;
    QTest::newRow("too long") << QStringList { folder,
        QString(maxCodeLength + 1, QLatin1Char('7')) }
                              << true;
    QTest::newRow("not one word") << QStringList { folder, QStringLiteral("7 7") } << true;
}

// The mode's own refusals, in process: the usage status, and the file as it was.
void TestStoreCommand::refusedBeforeTheFile()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, allText);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString file = root.filePath(QStringLiteral("dosbox_zelkor_vorrisk.conf"));
    QVERIFY(writeBytes(file, before));
    arguments.replaceInStrings(QStringLiteral("<game>"), root.path());
    const QStringList command = QStringList { launcher(), storeCommandOption } + arguments;
    QCOMPARE(runStoreCommand(command, allText), storeCommandUsageStatus);
    QCOMPARE(readBytes(file), before);
    QCOMPARE(
        folderEntries(root.path()), QStringList { QStringLiteral("dosbox_zelkor_vorrisk.conf") });
}

#ifdef Q_OS_WIN
void TestStoreCommand::quotingRoundTrip_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("plain") << QStringList { QStringLiteral("77") };
    QTest::newRow("empty") << QStringList { QString(), QString() };
    QTest::newRow("blanks and tabs") << QStringList { QStringLiteral(" a  b\tc ") };
    QTest::newRow("quotes") << QStringList { QStringLiteral("\""), QStringLiteral("a\"b\"\"c") };
    QTest::newRow("backslashes before quotes")
        << QStringList { QStringLiteral("a\\\"b"), QStringLiteral("a\\\\\"b") };
    QTest::newRow("trailing backslashes")
        << QStringList { QStringLiteral("C:\\Games\\"), QStringLiteral("a b\\\\") };
    QTest::newRow("backslashes alone") << QStringList { QStringLiteral("\\\\server\\share") };
    QTest::newRow("leading dashes")
        << QStringList { QStringLiteral("-style"), QStringLiteral("--store-level-code") };
    QTest::newRow("letters of no code page")
        << QStringList { QStringLiteral("Za\u017c\u00f3\u0142\u0107 \u0416 \u6f22") };
    QTest::newRow("line breaks") << QStringList { QStringLiteral("a\nb"), QStringLiteral("\v") };
}

// Each argument, quoted for the command line and split again as Windows splits it, comes back
// unchanged.
void TestStoreCommand::quotingRoundTrip()
{
    QFETCH(QStringList, arguments);

    // The program's name is split by other rules; it stands first, as ShellExecuteExW puts it.
    const QString commandLine
        = QStringLiteral("\"C:\\Program Files\\launcher.exe\" ") + windowsCommandLine(arguments);
    int count = 0;
    wchar_t **split
        = CommandLineToArgvW(reinterpret_cast<const wchar_t *>(commandLine.utf16()), &count);
    QVERIFY(split);
    QStringList back;
    for (int i = 1; i < count; ++i)
        back << QString::fromWCharArray(split[i]);
    LocalFree(split);
    QCOMPARE(back, arguments);
}
#endif

QTEST_GUILESS_MAIN(TestStoreCommand)
#include "tst_storecommand.moc"
