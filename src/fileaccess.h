#ifndef FILEACCESS_H
#define FILEACCESS_H

#include "linkrule.h"
#include "storeerror.h"
#include "writeway.h"

#include <QString>

#include <memory>

class QFile;
class QFileDevice;

// The system's calls on the level-code file and the new files beside it, one source for each
// system (fileaccess_posix.cpp, fileaccess_win.cpp). Each call is one try: how often to try
// again, how long to wait and under which names is the caller's to decide (filerewrite.cpp).
// Every write and cut goes straight to the system, never through Qt's buffer, so that each
// failure is seen where it happens.

enum class FileAccess
{
    // Read, holding a shared lock where locks keep readers out (Windows).
    Read,
    // Read and write, holding an exclusive lock on the file for as long as it is open, so that
    // two launchers rewriting the same file take turns.
    ReadWriteLocked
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
    FileLocation(const FileLocation &) = delete;
    FileLocation &operator=(const FileLocation &) = delete;

    bool isValid() const;

    struct Data;
    std::unique_ptr<Data> d;
};

#ifdef Q_OS_WIN
// The form of path that this program's own calls into Windows use: the extended-length form
// (\\?\C:\..., \\?\UNC\...), which is not held to MAX_PATH.
QString systemPath(const QString &path);
#endif

// Whether a try that failed may succeed if made again.
enum class TryAgain
{
    No,
    AtOnce, // the file was replaced, or a leftover removed, meanwhile
    WhenUnlocked // another program holds the file's lock
};

// One try at opening the file at path, or the one a chain of links there leads to, only if it
// is a regular file: a FIFO, a device or a folder is never opened, and no link of the chain that
// another account owns in a folder that others may write to is followed. The lock is taken
// without waiting. With the lock, the file is the one the path names once the lock is held.
// Where location is given, it receives where the very file opened is. Under
// LinkRule::FileItself, the file opened is checked to be the one in path's folder.
StoreError tryOpenRegularFile(QFile *file, const QString &path, FileAccess access,
    FileLocation *location, LinkRule rule, TryAgain *again);

// The launcher's own mark, which no person or editor gives a file: a new file beside the old one,
// where it has a name, has the old one's followed by it. Only a file of that exact name can be a
// leftover of a killed launcher: every other name beside the file is the player's.
inline const QString newFileSuffix = QStringLiteral(".vorrisk-launcher-new");

// Only a file that a killed launcher left can stand under the name of the old file followed by
// newFileSuffix: where a new file finds one there, it is
// removed, and only if it is a regular file with no other name that nobody has open, or else
// left as it is (the call fails). One that a running store still uses is waited for
// (TryAgain::WhenUnlocked); once one is removed, the call is made again (TryAgain::AtOnce). A name
// that is free costs nothing: no folder is searched.

// One try at making a new, empty file beside the one at location and opening it for writing;
// newLocation receives where it is. Where the system cannot make it without a name, it has the
// old one's followed by newFileSuffix. It is removed by removeFile() unless it takes the old one's
// place. While it is open it is held so that no other launcher takes it for a leftover; where
// the system can, it goes by itself with a process that is killed meanwhile.
StoreError tryCreateFileBeside(
    const FileLocation &location, QFile *file, FileLocation *newLocation, TryAgain *again);

// One try at giving the new file made by tryCreateFileBeside(), where it has no name yet, the old
// one's followed by newFileSuffix: a leftover there is removed as tryCreateFileBeside() removes
// one. Nothing is to be done where it has its name already. It fails where the name cannot be
// had, before anything has changed.
StoreError tryNameFileBeside(
    const FileLocation &location, QFile *newFile, FileLocation *newLocation, TryAgain *again);

// Puts the complete new file (open as newFile, at newLocation, named) in the place of the old
// one (open as old, at location), closing both: the old one keeps its name. Where this fails,
// old may have been let go of (Windows replaces no file that is open), and is then closed.
StoreError replaceFile(
    QFile *old, const FileLocation &location, QFile *newFile, const FileLocation &newLocation);

// Removes a file made by tryCreateFileBeside() that did not take another's place.
void removeFile(QFile *file, const FileLocation &location);

// Writes up to size bytes at offset, directly to the system, in one call; *written tells how
// many it took (none on a full disk).
StoreError writeSomeAt(
    QFileDevice *file, qint64 offset, const char *data, qint64 size, qint64 *written);

// Makes sure that the file may grow to size: a limit on the size of the files this program may
// write is checked (SizeLimit), and where the system can, room on the disk is set aside without
// changing what the file holds (NoRoom where there is none).
StoreError reserveSpace(QFileDevice *file, qint64 size);

// Waits until the system has the file's data on disk.
StoreError flushToDisk(QFileDevice *file);

// What decides how the file open as file, at location, takes new content (writeway.h), found
// by looking at the file and its folder: nothing is made or changed to learn it.
WriteFacts writeFactsOf(const QFileDevice &file, const FileLocation &location);

// Gives the new file written through `to` what decides who may use `from` and that a
// replacement would not carry over by itself: on Linux its owner and group, its mode, the
// extended attributes this process can list (which hold access lists) and its inode flags
// (chattr's no-dump, no-atime and the like); on Windows its access list, attributes and creation
// time. False where the system refuses any of it to the new file, which is then not used.
bool copyAccess(const QFileDevice &from, const QFileDevice &to);

// Whether the file has more names than one (hard links): a replacement leaves the others with the
// old content, as editors and backups expect; writing it in place would change them all.
bool hasOtherNames(const QFileDevice &file);

// Whether the two paths lead to one and the same file, told by what the system knows it by
// (device and inode; volume serial number and file index), not by the names, which links,
// short names and other spellings make many. False where either cannot be looked at.
bool isSameFile(const QString &first, const QString &second);

#endif // FILEACCESS_H
