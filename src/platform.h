#ifndef PLATFORM_H
#define PLATFORM_H

#include <QString>
#include <QStringList>

#include <memory>

class QFile;
class QFileDevice;
class QSettings;

// What the launcher needs of the system beyond what Qt offers; the one place that differs
// between POSIX systems and Windows (platform_posix.cpp, platform_win.cpp).

// The installer's settings at path (HKEY_LOCAL_MACHINE\...): on Windows the registry key, in
// the view of the 32-bit installer that wrote it; elsewhere the settings files of the same
// organisation and application names, the player's, then the system's. Null where they cannot
// be read without waiting or are far larger than settings ever are.
std::unique_ptr<QSettings> openInstallationSettings(const QString &path);

// The text recorded under name, as the game's installer meant it: on Windows only a value of a
// text type counts (a number or bytes that QSettings would make text of do not), and a value
// of the expandable type has its environment variables expanded, as Windows' own readers do.
// False where there is no such text.
bool recordedText(const QSettings &settings, const QString &name, QString *text);

// The level-code file, on the file system. Every write and cut goes straight to the system,
// never through Qt's buffer, so that each failure is seen where it happens.

enum class StoreError
{
    None,
    NotFound,
    NotRegular, // a folder, a FIFO, a device, or a link to one of these or to nothing
    UnsafeLink, // a link another account may have put there, in a folder others may write to
    Link, // a link or junction in the file's place, where only the file itself is taken
    OtherNames, // a file with more than one name, where only the file itself is taken
    CannotHoldCode, // the file's text encoding has no place for a character of the code
    TooLarge,
    PermissionDenied,
    ReadOnly, // a read-only file system or disk, or a file marked read-only
    NoRoom, // a full disk or a quota
    SizeLimit, // a limit on the size of the files this program may write
    InUse, // another program holds the file's lock
    KeptChanging, // the file was replaced or changed again and again while it was being opened
    Abandoned, // the wait for a lock was ended: the player closed the window
    Other // the last: the reasons' table (storereasons.h) walks them up to it
};

enum class FileAccess
{
    // Read, holding a shared lock where locks keep readers out (Windows).
    Read,
    // Read and write, holding an exclusive lock on the file for as long as it is open, so that
    // two launchers rewriting the same file take turns.
    ReadWriteLocked
};

// Which files a name leads to.
enum class LinkRule
{
    // The file, or the one a chain of links leads to, but for a link that another account may
    // have put in a shared folder.
    FollowSafeLinks,
    // Only a file that is in the folder under that name and has no other: no link or junction
    // in its place is followed, and no file with other names (hard links) is taken. For a
    // process that may have more rights than whoever could change the folder meanwhile.
    FileItself
};

// Windows' locks keep readers out too, so a file that another program holds locked cannot be
// read either; POSIX locks are only between those that ask for them.
#ifdef Q_OS_WIN
constexpr bool locksKeepReadersOut = true;
#else
constexpr bool locksKeepReadersOut = false;
#endif

// Where the very file that was opened is: its folder and its name there, as the system gives
// them (no name is decoded to text and encoded again), so that a new file can be put beside it
// and in its place even if a link that led to it has changed meanwhile.
class FileLocation
{
public:
    FileLocation();
    ~FileLocation();
    FileLocation(FileLocation &&other) noexcept;
    FileLocation &operator=(FileLocation &&other) noexcept;

    bool isValid() const;

    struct Data;
    std::unique_ptr<Data> d;
};

// The form of path that this program's own calls into the system use: on Windows the
// extended-length form (\\?\C:\..., \\?\UNC\...), which is not held to MAX_PATH; elsewhere the
// absolute path.
QString systemPath(const QString &path);

// Opens the file at path, or the one a chain of links there leads to, only if it is a regular
// file: a FIFO, a device or a folder is never opened, and no link of the chain that another
// account owns in a folder that others may write to is followed. Waiting for a lock held by
// another program ends after a few seconds (InUse); the application's windows are kept painted
// meanwhile, and RetryWait::endAll() ends the wait (Abandoned). With the lock,
// the file is the one the path names once the lock is held, even if another launcher replaced
// it in the meantime. Where location is given, it receives where the very file opened is.
// Under LinkRule::FileItself, the file opened is checked to be the one in path's folder.
StoreError openRegularFile(QFile *file, const QString &path, FileAccess access,
    FileLocation *location = nullptr, LinkRule rule = LinkRule::FollowSafeLinks);

// Makes a new, empty file beside the one at location, under a name of its own, and opens it
// for writing; newLocation receives where it is. It is removed by removeFile() unless it takes
// the old one's place. While it is open it is held so that removeLeftovers() leaves it alone;
// where the system can, it goes by itself with a process that is killed meanwhile.
StoreError createFileBeside(const FileLocation &location, QFile *file, FileLocation *newLocation);

// Whether name is one that createFileBeside() gives a file beside fileName: fileName, a dot,
// and one to seven digits or small letters.
inline bool isNameBeside(QStringView fileName, QStringView name)
{
    if (name.size() < fileName.size() + 2 || name.size() > fileName.size() + 8
        || !name.startsWith(fileName) || name.at(fileName.size()) != QLatin1Char('.')) {
        return false;
    }
    for (const QChar c : name.mid(fileName.size() + 1)) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            && !(c >= QLatin1Char('a') && c <= QLatin1Char('z'))) {
            return false;
        }
    }
    return true;
}

// Removes the files beside the one at location that createFileBeside() made for a launcher that
// was killed before it could remove them: regular files of that naming that no running launcher
// holds. Nothing else in the folder is touched.
void removeLeftovers(const FileLocation &location);

// Puts the complete new file (open as newFile, at newLocation) in the place of the old one
// (open as old, at location), closing both: the old one keeps its name, and on Windows its
// access list, attributes and streams go to the new one. Where this fails, old is open and
// locked again on the very file it held, or an error tells why it is not.
StoreError replaceFile(
    QFile *old, const FileLocation &location, QFile *newFile, const FileLocation &newLocation);

// Removes a file made by createFileBeside() that did not take another's place.
void removeFile(QFile *file, const FileLocation &location);

// Writes up to size bytes at offset, directly to the system, in one call; *written tells how
// many it took (none on a full disk).
StoreError writeSomeAt(
    QFileDevice *file, qint64 offset, const char *data, qint64 size, qint64 *written);

// Grows or cuts the file to size, directly through the system.
StoreError resizeFile(QFileDevice *file, qint64 size);

// Makes sure that the file may grow to size: a limit on the size of the files this program may
// write is checked (SizeLimit), and where the system can, room on the disk is set aside without
// changing what the file holds (*reserved; NoRoom where there is none).
StoreError reserveSpace(QFileDevice *file, qint64 size, bool *reserved);

// Waits until the system has the file's data on disk.
StoreError flushToDisk(QFileDevice *file);

// Gives the new file written through `to` what decides who may use `from` and that a
// replacement would not carry over by itself: on POSIX systems its owner and group and its
// extended attributes (which hold access control lists). False where any of it cannot be given,
// so that a replacement would widen or narrow access.
bool copyAccess(const QFileDevice &from, const QFileDevice &to);

// Whether the file has more names than one (hard links), which a replacement would part.
bool hasOtherNames(const QFileDevice &file);

// Makes a write past a limit on file sizes fail, to be reported as SizeLimit, rather than end
// the program (POSIX systems send a signal that does).
void reportFileSizeLimitAsError();

// The last failure of a call into the system, by kind.
StoreError lastSystemError();

// The program's arguments as they were given, the program's name first: on Windows the wide
// command line split by the system's rules, which main()'s arguments in the ANSI code page
// would not keep whole. *allText is false where an argument after the program's name is not
// text in the system's encoding (on Linux, bytes that are not UTF-8), which the list could not
// hold unchanged.
QStringList programArguments(int argc, char *argv[], bool *allText);

// Where Windows keeps the player's copies of files in folder that a program without a manifest
// (as a 32-bit DOSBox) wrote while virtualized: such a program reads those copies instead. Empty
// where folder can have none (not on a drive; other systems); whether a copy is there is not
// checked.
QString virtualStoreFolder(const QString &folder);

// Whether Windows gives the program at path the player's VirtualStore copies of files in place
// of the files themselves: it does for a 32-bit program whose manifest asks for no execution
// level, started by a launcher that is not elevated. Unknown where the program cannot be
// examined, and on other systems, which keep no such copies.
enum class ReadsVirtualStore
{
    Unknown,
    Yes,
    No
};
ReadsVirtualStore readsVirtualStore(const QString &program);

// The path by which a program that takes its command line in the ANSI code page (DOSBox on
// Windows) can open the file or folder at path: path itself where the code page holds all of
// it, or else its short (8.3) form. False where there is no such path.
bool pathForAnsiProgram(const QString &path, QString *usable);

// Running this program again with an administrator's rights (Windows' consent prompt), to
// store what the player may not; not offered on other systems.
struct AdministratorRun
{
    enum class Outcome
    {
        Finished, // exitStatus tells how it went
        Declined, // the player said no at the prompt
        TooLong, // the arguments do not fit on a command line
        NotStarted // why tells why
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = -1;
    QString why;
};

bool canRunAsAdministrator();
// Runs this program with arguments and waits for it to end, keeping the application's windows
// painted; the window that asked takes no input meanwhile by being disabled.
AdministratorRun runAsAdministrator(const QStringList &arguments);

#ifdef Q_OS_WIN
// A command line that Windows' CommandLineToArgvW splits into arguments again, unchanged.
QString windowsCommandLine(const QStringList &arguments);
#endif

#endif // PLATFORM_H
