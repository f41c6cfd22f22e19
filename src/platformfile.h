#ifndef PLATFORMFILE_H
#define PLATFORMFILE_H

class QFile;
class QFileDevice;
class QString;

// What the level-code file needs of the file system beyond what Qt offers; the one place that
// differs between POSIX systems and Windows.

enum class FileAccess
{
    Read,
    // Read and write, holding an exclusive lock on the file for as long as it is open, so that
    // two launchers rewriting the same file take turns.
    ReadWriteLocked
};

// Opens the file at path, or the one a link there leads to, only if it is a regular file: a
// FIFO, a device or a folder is never opened for reading or writing, and opening never blocks
// but on another launcher's lock. With the lock, the file is the one the path names once the
// lock is held, even if another launcher replaced it in the meantime.
bool openRegularFile(QFile *file, const QString &path, FileAccess access);

// Gives the file written through `to` the owner and group of `from`, where the system allows it.
void copyOwner(const QFileDevice &from, const QFileDevice &to);

// Flushes the file's buffers and waits until the system has its data on disk.
bool flushToDisk(QFileDevice *file);

#endif // PLATFORMFILE_H
