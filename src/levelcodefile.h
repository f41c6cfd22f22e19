#ifndef LEVELCODEFILE_H
#define LEVELCODEFILE_H

#include "linkrule.h"
#include "storeerror.h"

#include <QString>

#include <functional>

// The game's emulator configuration file that holds the level code, by its bare name, and its
// path in the game's folder.
extern const QString levelCodeFileName;
QString levelCodeFilePath(const QString &folder);

// A larger file is no level-code file (those are DOSBox configurations of a few KiB): it reads
// as no code and is left alone, and no rewrite makes one.
constexpr qint64 maxLevelCodeFileSize = 1024 * 1024;
// The one limit on a code's length: a longer one reads as no code, and the entry and the store
// mode refuse it whole.
constexpr int maxCodeLength = 32767;

// Whether code is one the launcher stores: one word, since the game reads the first word of its
// line and the entry the last one (no character that Qt takes for a blank), of at most
// maxCodeLength characters. The entry and the store mode take no other.
bool isLevelCode(const QString &code);

// How storing a new code went.
struct StoreResult
{
    enum class Outcome
    {
        Stored,
        // The file could not be rewritten, but every level-code line in it is the one a store of
        // the code writes already.
        AlreadyStored,
        NotStored
    };

    Outcome outcome = Outcome::Stored;
    StoreError error = StoreError::None; // why it was not stored (NotStored only)
    // The code the game will read instead where it is not stored; null where the file has none.
    QString codeInFile;

    // Whether the game will read the code that was to be stored.
    bool reachesGame() const
    {
        return outcome == Outcome::Stored || outcome == Outcome::AlreadyStored;
    }
};

// The code in the file, and why there is none where the file could not be read.
struct CodeRead
{
    QString code;
    StoreError error = StoreError::None;
    // The file's code is longer than maxCodeLength, and so read as none: a store of the code
    // typed would replace it.
    bool tooLongToShow = false;
};

// The level-code file in folder, read and rewritten; a missing file is never made, and a store
// that does not put the code in leaves the file's bytes as they were. Under
// LinkRule::FileItself only the file in folder under its own name, and with no other, is taken.
// stillWanted, where given, is asked while another program's lock is waited for: false ends the
// store there (Abandoned).
CodeRead readCodeInFile(const QString &folder);
StoreResult writeCodeToFile(const QString &folder, const QString &code,
    LinkRule rule = LinkRule::FollowSafeLinks, const std::function<bool()> &stillWanted = {});

// The player's copy of the file in folder that Windows keeps for a virtualized DOSBox
// (virtualstore.h), which reads and writes it in the file's place. It is the player's own: it is
// written by the player's process, never by an administrator's, and none is ever made.
// Its path, empty where folder can have none; the code it holds (NotFound where there is no
// copy); and the store of a code in it (NotFound where there is no copy).
QString levelCodeCopyPath(const QString &folder);
CodeRead readCodeInCopy(const QString &folder);
StoreResult writeCodeToCopy(
    const QString &folder, const QString &code, const std::function<bool()> &stillWanted = {});

// Which characters of a file's text are blanks: all that Qt takes for blanks, or only ASCII ones
// where the text stands for bytes of no encoding (read as Latin-1, textencoding.h), in which
// the bytes 0x85 and 0xA0 are parts of letters and must come back as they were.
enum class Blanks
{
    Unicode,
    AsciiOnly
};

// The rules on the file's text, without the disk: the code of its first level-code line (null
// where there is none), and the text with every line simplified, every level-code line replaced
// by one holding code, and every line ended by a line feed.
QString codeIn(const QString &text, Blanks blanks = Blanks::Unicode);
QString withCode(const QString &text, const QString &code, Blanks blanks = Blanks::Unicode);
// Whether text has a level-code line, and every one of them is the line a store of code writes
// (blanks after it aside), in lines as DOSBox reads them: only then does the game read that
// code, whichever word of the line it takes. A file that cannot be rewritten but holds the code
// so needs no warning.
bool holdsCode(const QString &text, const QString &code, Blanks blanks = Blanks::Unicode);

#endif // LEVELCODEFILE_H
