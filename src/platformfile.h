#ifndef PLATFORMFILE_H
#define PLATFORMFILE_H

#include <QtGlobal>

class QFile;
class QFileDevice;
class QString;

// What the level-code file needs of the file system beyond what Qt offers; the one place that
// differs between POSIX systems and Windows. Every write and cut goes straight to the system,
// never through Qt's buffer, so that each failure is seen where it happens.

enum class FileError
{
    None,
    NotFound,
    NotRegular, // a folder, a FIFO, a device, or a link to one of these or to nothing
    UnsafeLink, // a link another account may have put there, in a folder others may write to
    TooLarge,
    PermissionDenied,
    ReadOnly, // a read-only file system or disk
    NoRoom, // a full disk, a quota or a file-size limit
    InUse, // another program holds the file or its lock
    Other
};

enum class FileAccess
{
    // Read, holding a shared lock where locks keep readers out (Windows).
    Read,
    // Read and write, holding an exclusive lock on the file for as long as it is open, so that
    // two launchers rewriting the same file take turns.
    ReadWriteLocked
};

// Opens the file at path, or the one a link there leads to, only if it is a regular file: a
// FIFO, a device or a folder is never opened, and a link that another account owns in a folder
// that others may write to is not followed. Waiting for a lock held by another program ends
// after a few seconds (InUse); the application's windows are kept painted meanwhile. With the
// lock, the file is the one the path names once the lock is held, even if another launcher
// replaced it in the meantime. Where realPath is given, it receives the path of the very file
// opened, without links.
FileError openRegularFile(
    QFile *file, const QString &path, FileAccess access, QString *realPath = nullptr);

// Writes size bytes at offset, directly to the system.
FileError writeAt(QFileDevice *file, qint64 offset, const char *data, qint64 size);

// Grows or cuts the file to size, directly through the system.
FileError resizeFile(QFileDevice *file, qint64 size);

// Waits until the system has the file's data on disk.
FileError flushToDisk(QFileDevice *file);

// Gives the new file written through `to` what decides who may use `from`: its owner and
// group and its extended attributes (which hold access control lists). False where any of it
// cannot be given, so that a replacement would widen or narrow access.
bool copyAccess(const QFileDevice &from, const QFileDevice &to);

// Whether the file has more names than one (hard links), which a replacement would part.
bool hasOtherNames(const QFileDevice &file);

// The last failure of a call into the system, by kind.
FileError lastSystemError();

#endif // PLATFORMFILE_H
