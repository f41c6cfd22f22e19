#include "platformfile.h"

#include <QFile>
#include <QFileDevice>
#include <QString>

#ifdef Q_OS_WIN
#    include <QDir>

#    include <fcntl.h>
#    include <io.h>
#    include <windows.h>
#else
#    include <cerrno>
#    include <fcntl.h>
#    include <sys/file.h>
#    include <sys/stat.h>
#    include <unistd.h>
#endif

namespace {

// How often a locked open starts again because the file was replaced while it waited.
constexpr int lockAttempts = 20;

QIODevice::OpenMode openMode(FileAccess access)
{
    return access == FileAccess::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
}

} // namespace

#ifdef Q_OS_WIN

namespace {

HANDLE openHandle(const QString &path, DWORD access)
{
    const QString native = QDir::toNativeSeparators(path);
    return CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), access,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool sameFile(HANDLE handle, const QString &path)
{
    const HANDLE named = openHandle(path, 0);
    if (named == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    const bool same = GetFileInformationByHandle(handle, &a)
        && GetFileInformationByHandle(named, &b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber
        && a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

} // namespace

bool openRegularFile(QFile *file, const QString &path, FileAccess access)
{
    const bool locked = access == FileAccess::ReadWriteLocked;
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        // Without backup semantics a folder does not open; the type check turns away devices,
        // consoles and pipes.
        const HANDLE handle = openHandle(path, GENERIC_READ | (locked ? GENERIC_WRITE : 0));
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            return false;
        }
        if (locked) {
            OVERLAPPED whole = {};
            if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
                CloseHandle(handle);
                return false;
            }
            if (!sameFile(handle, path)) {
                CloseHandle(handle);
                continue;
            }
        }
        const int fd = _open_osfhandle(
            reinterpret_cast<intptr_t>(handle), _O_BINARY | (locked ? _O_RDWR : _O_RDONLY));
        if (fd < 0) {
            CloseHandle(handle);
            return false;
        }
        if (!file->open(fd, openMode(access), QFileDevice::AutoCloseHandle)) {
            _close(fd);
            return false;
        }
        return true;
    }
    return false;
}

void copyOwner(const QFileDevice &, const QFileDevice &) { }

bool flushToDisk(QFileDevice *file)
{
    return file->flush()
        && FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file->handle())));
}

#else

bool openRegularFile(QFile *file, const QString &path, FileAccess access)
{
    const QByteArray name = QFile::encodeName(path);
    const bool locked = access == FileAccess::ReadWriteLocked;
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        // Only a regular file is opened at all, and without waiting, in case something else
        // takes the name between the look and the open.
        struct stat named;
        if (stat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
            return false;
        const int fd = open(
            name.constData(), (locked ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)
            || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            close(fd);
            return false;
        }
        if (locked) {
            int result;
            do
                result = flock(fd, LOCK_EX);
            while (result != 0 && errno == EINTR);
            if (result != 0) {
                close(fd);
                return false;
            }
            // Another launcher may have put a new file in its place while this one waited.
            if (stat(name.constData(), &named) != 0 || named.st_dev != opened.st_dev
                || named.st_ino != opened.st_ino) {
                close(fd);
                continue;
            }
        }
        if (!file->open(fd, openMode(access), QFileDevice::AutoCloseHandle)) {
            close(fd);
            return false;
        }
        return true;
    }
    return false;
}

void copyOwner(const QFileDevice &from, const QFileDevice &to)
{
    struct stat owner;
    struct stat current;
    if (fstat(from.handle(), &owner) != 0 || fstat(to.handle(), &current) != 0
        || (owner.st_uid == current.st_uid && owner.st_gid == current.st_gid)) {
        return;
    }
    // Where the owner cannot be given away, the group may still be one of the caller's.
    const bool given = fchown(to.handle(), owner.st_uid, owner.st_gid) == 0
        || fchown(to.handle(), uid_t(-1), owner.st_gid) == 0;
    Q_UNUSED(given)
}

bool flushToDisk(QFileDevice *file)
{
    return file->flush() && fsync(file->handle()) == 0;
}

#endif
