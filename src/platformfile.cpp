#include "platformfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QString>
#include <QThread>
#include <QTimer>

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
#    ifdef Q_OS_LINUX
#        include <sys/xattr.h>
#    endif
#endif

namespace {

// How often an open starts again because the file was replaced while it was being opened.
constexpr int openAttempts = 20;
// How long a lock held by another program is waited for, and how often it is tried meanwhile.
constexpr int lockWaitMilliseconds = 5000;
constexpr int lockRetryMilliseconds = 25;

QIODevice::OpenMode openMode(FileAccess access)
{
    return access == FileAccess::Read ? QIODevice::ReadOnly : QIODevice::ReadWrite;
}

// Waits a moment before the next try; the application's windows are painted meanwhile, but
// take no clicks or keys, so that nothing is started twice.
void pauseBeforeRetry()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        QEventLoop loop;
        QTimer::singleShot(lockRetryMilliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(lockRetryMilliseconds);
    }
}

} // namespace

#ifdef Q_OS_WIN

namespace {

HANDLE nativeHandle(const QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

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

// Windows' locks keep everybody else out, readers too: a reader takes a shared lock and waits
// for a writer to finish, as a writer waits for it.
FileError lockWithin(HANDLE handle, bool exclusive, const QDeadlineTimer &deadline)
{
    for (;;) {
        OVERLAPPED whole = {};
        const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
        if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole))
            return FileError::None;
        if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
            return lastSystemError();
        if (deadline.hasExpired())
            return FileError::InUse;
        pauseBeforeRetry();
    }
}

} // namespace

FileError openRegularFile(QFile *file, const QString &path, FileAccess access, QString *realPath)
{
    const bool locked = access == FileAccess::ReadWriteLocked;
    const QString native = QDir::toNativeSeparators(path);
    const QDeadlineTimer deadline(lockWaitMilliseconds);
    for (int attempt = 0; attempt < openAttempts;) {
        const DWORD attributes
            = GetFileAttributesW(reinterpret_cast<const wchar_t *>(native.utf16()));
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return lastSystemError();
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return FileError::NotRegular;
        const HANDLE handle = openHandle(path, GENERIC_READ | (locked ? GENERIC_WRITE : 0));
        if (handle == INVALID_HANDLE_VALUE) {
            const FileError error = lastSystemError();
            if (error == FileError::InUse && !deadline.hasExpired()) {
                pauseBeforeRetry();
                continue;
            }
            if (error == FileError::PermissionDenied && (attributes & FILE_ATTRIBUTE_READONLY))
                return FileError::ReadOnly;
            return error;
        }
        ++attempt;
        // The type check turns away devices, consoles and pipes.
        if (GetFileType(handle) != FILE_TYPE_DISK) {
            CloseHandle(handle);
            return FileError::NotRegular;
        }
        const FileError lock = lockWithin(handle, locked, deadline);
        if (lock != FileError::None) {
            CloseHandle(handle);
            return lock;
        }
        // Another launcher may have put a new file in its place while this one waited.
        if (locked && !sameFile(handle, path)) {
            CloseHandle(handle);
            continue;
        }
        // The path of the very file opened, for a replacement that must not go elsewhere.
        QString real;
        if (realPath) {
            real = QFileInfo(path).canonicalFilePath();
            if (real.isEmpty() || !sameFile(handle, real)) {
                CloseHandle(handle);
                continue;
            }
        }
        const int fd = _open_osfhandle(
            reinterpret_cast<intptr_t>(handle), _O_BINARY | (locked ? _O_RDWR : _O_RDONLY));
        if (fd < 0) {
            CloseHandle(handle);
            return FileError::Other;
        }
        if (!file->open(fd, openMode(access), QFileDevice::AutoCloseHandle)) {
            _close(fd);
            return FileError::Other;
        }
        if (realPath)
            *realPath = real;
        return FileError::None;
    }
    return FileError::InUse;
}

FileError writeAt(QFileDevice *file, qint64 offset, const char *data, qint64 size)
{
    const HANDLE handle = nativeHandle(*file);
    while (size > 0) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        DWORD written = 0;
        if (!WriteFile(handle, data, DWORD(qMin<qint64>(size, 1 << 30)), &written, &at))
            return lastSystemError();
        if (written == 0)
            return FileError::NoRoom;
        data += written;
        offset += written;
        size -= written;
    }
    return FileError::None;
}

FileError resizeFile(QFileDevice *file, qint64 size)
{
    const HANDLE handle = nativeHandle(*file);
    LARGE_INTEGER end;
    end.QuadPart = size;
    if (!SetFilePointerEx(handle, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        return lastSystemError();
    return FileError::None;
}

FileError flushToDisk(QFileDevice *file)
{
    return FlushFileBuffers(nativeHandle(*file)) ? FileError::None : lastSystemError();
}

// The new file takes its access from its folder, as every file made there does.
bool copyAccess(const QFileDevice &, const QFileDevice &)
{
    return true;
}

bool hasOtherNames(const QFileDevice &file)
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(nativeHandle(file), &information)
        && information.nNumberOfLinks > 1;
}

FileError lastSystemError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileError::NotFound;
    case ERROR_ACCESS_DENIED:
        return FileError::PermissionDenied;
    case ERROR_WRITE_PROTECT:
        return FileError::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
        return FileError::NoRoom;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileError::InUse;
    default:
        return FileError::Other;
    }
}

#else

namespace {

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link that another account owns, in a folder that others may write to, may have been put
// there to lead the player's writes elsewhere; it is not followed (the kernel's rule for
// shared sticky folders, fs.protected_symlinks, applied to every shared folder).
bool mayFollow(const QString &path, const struct stat &link)
{
    if (link.st_uid == geteuid() || link.st_uid == 0)
        return true;
    struct stat folder;
    const QByteArray folderName = QFile::encodeName(QFileInfo(path).absolutePath());
    return stat(folderName.constData(), &folder) == 0
        && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FileError lockWithin(int fd, const QDeadlineTimer &deadline)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return FileError::None;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return lastSystemError();
        if (deadline.hasExpired())
            return FileError::InUse;
        pauseBeforeRetry();
    }
}

} // namespace

FileError openRegularFile(QFile *file, const QString &path, FileAccess access, QString *realPath)
{
    const QByteArray name = QFile::encodeName(path);
    const bool locked = access == FileAccess::ReadWriteLocked;
    const QDeadlineTimer deadline(lockWaitMilliseconds);
    for (int attempt = 0; attempt < openAttempts; ++attempt) {
        struct stat entry;
        if (lstat(name.constData(), &entry) != 0)
            return lastSystemError();
        const bool link = S_ISLNK(entry.st_mode);
        if (link && !mayFollow(path, entry))
            return FileError::UnsafeLink;
        // Only a regular file is opened at all, and without waiting, in case something else
        // takes the name between the look and the open; a name that was no link is not
        // followed if it has become one.
        struct stat named;
        if (stat(name.constData(), &named) != 0)
            return link && errno == ENOENT ? FileError::NotRegular : lastSystemError();
        if (!S_ISREG(named.st_mode))
            return FileError::NotRegular;
        const int fd = open(name.constData(),
            (locked ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC
                | (link ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            if (errno == ELOOP && !link)
                continue;
            return lastSystemError();
        }
        struct stat opened;
        if (fstat(fd, &opened) != 0 || !sameFile(opened, named)
            || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
            close(fd);
            continue;
        }
        if (locked) {
            const FileError lock = lockWithin(fd, deadline);
            if (lock != FileError::None) {
                close(fd);
                return lock;
            }
            // Another launcher may have put a new file in its place while this one waited.
            if (stat(name.constData(), &named) != 0 || !sameFile(opened, named)) {
                close(fd);
                continue;
            }
        }
        // The path of the very file opened, for a replacement that must not go elsewhere.
        QString real;
        if (realPath) {
            struct stat atReal;
            real = QFileInfo(path).canonicalFilePath();
            if (real.isEmpty() || stat(QFile::encodeName(real).constData(), &atReal) != 0
                || !sameFile(opened, atReal)) {
                close(fd);
                continue;
            }
        }
        if (!file->open(fd, openMode(access), QFileDevice::AutoCloseHandle)) {
            close(fd);
            return FileError::Other;
        }
        if (realPath)
            *realPath = real;
        return FileError::None;
    }
    return FileError::InUse;
}

FileError writeAt(QFileDevice *file, qint64 offset, const char *data, qint64 size)
{
    const int fd = file->handle();
    while (size > 0) {
        const ssize_t written
            = pwrite(fd, data, size_t(qMin<qint64>(size, 1 << 30)), off_t(offset));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return lastSystemError();
        }
        if (written == 0)
            return FileError::NoRoom;
        data += written;
        offset += written;
        size -= written;
    }
    return FileError::None;
}

FileError resizeFile(QFileDevice *file, qint64 size)
{
    int result;
    do
        result = ftruncate(file->handle(), off_t(size));
    while (result != 0 && errno == EINTR);
    return result == 0 ? FileError::None : lastSystemError();
}

FileError flushToDisk(QFileDevice *file)
{
    return fsync(file->handle()) == 0 ? FileError::None : lastSystemError();
}

namespace {

#    ifdef Q_OS_LINUX
QList<QByteArray> attributeNames(int fd, bool *ok)
{
    *ok = false;
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
        // A file system without extended attributes: there are none to keep.
        *ok = errno == ENOTSUP;
        return {};
    }
    QByteArray names(int(size), '\0');
    size = flistxattr(fd, names.data(), size_t(names.size()));
    if (size < 0)
        return {};
    names.truncate(int(size));
    if (names.endsWith('\0'))
        names.chop(1);
    *ok = true;
    return names.isEmpty() ? QList<QByteArray>() : names.split('\0');
}

bool copyExtendedAttributes(int from, int to)
{
    bool ok;
    const QList<QByteArray> names = attributeNames(from, &ok);
    if (!ok)
        return false;
    for (const QByteArray &name : names) {
        ssize_t size = fgetxattr(from, name.constData(), nullptr, 0);
        if (size < 0)
            return false;
        QByteArray value(int(size), '\0');
        size = fgetxattr(from, name.constData(), value.data(), size_t(value.size()));
        if (size < 0 || fsetxattr(to, name.constData(), value.constData(), size_t(size), 0) != 0)
            return false;
    }
    // What the new file took from its folder (a default access list) goes.
    const QList<QByteArray> inherited = attributeNames(to, &ok);
    for (const QByteArray &name : inherited) {
        if (!names.contains(name) && fremovexattr(to, name.constData()) != 0)
            return false;
    }
    return ok;
}
#    else
bool copyExtendedAttributes(int, int)
{
    return true;
}
#    endif

} // namespace

bool copyAccess(const QFileDevice &from, const QFileDevice &to)
{
    struct stat owner;
    struct stat current;
    if (fstat(from.handle(), &owner) != 0 || fstat(to.handle(), &current) != 0)
        return false;
    if ((owner.st_uid != current.st_uid || owner.st_gid != current.st_gid)
        && fchown(to.handle(), owner.st_uid, owner.st_gid) != 0) {
        return false;
    }
    return copyExtendedAttributes(from.handle(), to.handle());
}

bool hasOtherNames(const QFileDevice &file)
{
    struct stat status;
    return fstat(file.handle(), &status) == 0 && status.st_nlink > 1;
}

FileError lastSystemError()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
        return FileError::NotFound;
    case EACCES:
    case EPERM:
        return FileError::PermissionDenied;
    case EROFS:
        return FileError::ReadOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return FileError::NoRoom;
    case ETXTBSY:
    case EWOULDBLOCK:
        return FileError::InUse;
    case ELOOP:
    case ENXIO:
    case EISDIR:
        return FileError::NotRegular;
    default:
        return FileError::Other;
    }
}

#endif
