#include "fileaccess.h"

#include "samefile_posix.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A file descriptor this source opened, closed when it goes out of scope, so that no early
// return closes one by hand. The close leaves errno as the failing call set it, so that the
// system's error can be read after an early return too.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : fd(fd)
    { }
    ~Descriptor() { reset(); }
    Descriptor(Descriptor &&other) noexcept
        : fd(other.release())
    { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd; }
    bool isValid() const { return fd >= 0; }
    // Gives the descriptor to its new owner (a QFile), which closes it from now on.
    int release() { return std::exchange(fd, -1); }

private:
    void reset(int next = -1)
    {
        if (fd >= 0) {
            const int error = errno;
            close(fd);
            errno = error;
        }
        fd = next;
    }

    int fd = -1;
};

} // namespace

struct FileLocation::Data
{
    Descriptor folder; // the folder that holds the file, opened as a place to look names up
    QByteArray name;
};

FileLocation::FileLocation()
    : d(std::make_unique<Data>())
{ }
FileLocation::~FileLocation() = default;

bool FileLocation::isValid() const
{
    return d && d->folder.isValid() && !d->name.isEmpty();
}

namespace {

StoreError lastSystemError();

// How many links a chain may have, as the kernel allows.
constexpr int maxLinks = 40;

constexpr int folderLookupFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// A link that another account owns, in a folder that others may write to, may have been put
// there to lead the player's writes elsewhere; it is not followed (the kernel's rule for
// shared sticky folders, fs.protected_symlinks, applied to every shared folder).
bool mayFollow(int folder, const struct stat &link)
{
    if (link.st_uid == geteuid() || link.st_uid == 0)
        return true;
    struct stat status;
    return fstat(folder, &status) == 0 && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QByteArray linkTarget(int folder, const QByteArray &name, qint64 size)
{
    QByteArray target(int(qMax<qint64>(size, 255) + 1), '\0');
    for (;;) {
        const ssize_t length = readlinkat(folder, name.constData(), target.data(), target.size());
        if (length < 0)
            return QByteArray();
        if (length < target.size()) {
            target.truncate(int(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// The parts of a path between its slashes, but for empty ones and ".".
QList<QByteArray> partsOf(const QByteArray &path)
{
    QList<QByteArray> parts;
    for (const QByteArray &part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts << part;
    }
    return parts;
}

// A folder to look names up in, opened from folder by name; none on failure.
Descriptor enter(int folder, const char *name)
{
    return Descriptor(openat(folder, name, folderLookupFlags | O_NOFOLLOW));
}

// Follows path part by part to where the file itself is: what *entry describes, in at. Every
// link on the way, to a folder or to the file, is checked by mayFollow() before it is followed;
// under LinkRule::FileItself, a link in the file's own place is not followed at all. A link in
// the file's place that leads to nothing is no regular file; any other missing folder or file
// is not found, however the path is reached.
StoreError resolve(
    const QByteArray &path, LinkRule rule, FileLocation::Data *at, struct stat *entry)
{
    Descriptor folder = enter(AT_FDCWD, path.startsWith('/') ? "/" : ".");
    QList<QByteArray> parts = partsOf(path);
    // How many of the parts still to follow are the path's own, not a link's target: they
    // are the last ones.
    int ownParts = parts.size();
    bool ownPart = true;
    int links = 0;
    while (folder.isValid() && !parts.isEmpty()) {
        ownPart = parts.size() <= ownParts;
        if (ownPart)
            --ownParts;
        const QByteArray name = parts.takeFirst();
        if (name == "..") {
            folder = enter(folder.get(), "..");
            continue;
        }
        if (fstatat(folder.get(), name.constData(), entry, AT_SYMLINK_NOFOLLOW) != 0) {
            const bool linkToNothing = !ownPart && parts.isEmpty() && errno == ENOENT;
            return linkToNothing ? StoreError::NotRegular : lastSystemError();
        }
        if (S_ISLNK(entry->st_mode)) {
            if (rule == LinkRule::FileItself && parts.isEmpty())
                return StoreError::Link;
            if (++links > maxLinks || !mayFollow(folder.get(), *entry))
                return links > maxLinks ? StoreError::NotRegular : StoreError::UnsafeLink;
            const QByteArray target = linkTarget(folder.get(), name, entry->st_size);
            if (target.isEmpty())
                return lastSystemError();
            if (target.startsWith('/'))
                folder = enter(folder.get(), "/");
            parts = partsOf(target) + parts;
            continue;
        }
        if (parts.isEmpty()) {
            at->folder = std::move(folder);
            at->name = name;
            return StoreError::None;
        }
        folder = enter(folder.get(), name.constData());
    }
    if (!folder.isValid())
        return lastSystemError();
    // The path named a folder, not a file.
    return StoreError::NotRegular;
}

// Takes the file's lock without waiting.
StoreError lockNow(int fd, TryAgain *again)
{
    int result;
    do
        result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return StoreError::None;
    if (errno == EWOULDBLOCK) {
        *again = TryAgain::WhenUnlocked;
        return StoreError::InUse;
    }
    return lastSystemError();
}

// Opens the regular file at, described by named, without following a link that may have taken
// its name since and without waiting on it. Where the name leads to another file by now, it
// fails with ESTALE; where another program holds a lease on the file (as a file server does for
// its clients), with EWOULDBLOCK.
Descriptor openExisting(
    int folder, const QByteArray &name, const struct stat &named, bool forWriting)
{
    Descriptor fd(openat(folder, name.constData(),
        (forWriting ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.isValid())
        return fd;
    struct stat opened;
    if (fstat(fd.get(), &opened) != 0 || !sameFile(opened, named)
        || fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0) {
        fd = Descriptor();
        errno = ESTALE;
    }
    return fd;
}

// Whether name in folder still leads to the file open as fd.
bool stillNamed(int folder, const QByteArray &name, int fd)
{
    struct stat opened;
    struct stat named;
    return fstat(fd, &opened) == 0
        && fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && sameFile(opened, named);
}

// Opens the regular file at, described by named, and locks it where asked.
StoreError openAt(QFile *file, const FileLocation::Data &at, const struct stat &named,
    FileAccess access, TryAgain *again)
{
    // Only a regular file is opened at all, in case something else takes the name between the
    // look and the open.
    if (!S_ISREG(named.st_mode))
        return StoreError::NotRegular;
    const bool locked = access == FileAccess::ReadWriteLocked;
    Descriptor fd = openExisting(at.folder.get(), at.name, named, locked);
    if (!fd.isValid()) {
        if (errno == ELOOP || errno == ESTALE || errno == ENOENT) {
            *again = TryAgain::AtOnce;
            return StoreError::KeptChanging;
        }
        // A lease is given up as a lock is, once its holder has been told.
        if (errno == EWOULDBLOCK) {
            *again = TryAgain::WhenUnlocked;
            return StoreError::InUse;
        }
        return lastSystemError();
    }
    if (locked) {
        const StoreError lock = lockNow(fd.get(), again);
        if (lock != StoreError::None)
            return lock;
        // Another launcher may have put a new file in its place while this one waited.
        if (!stillNamed(at.folder.get(), at.name, fd.get())) {
            *again = TryAgain::AtOnce;
            return StoreError::KeptChanging;
        }
    }
    if (!file->open(fd.get(), locked ? QIODevice::ReadWrite : QIODevice::ReadOnly,
            QFileDevice::AutoCloseHandle)) {
        return StoreError::Other;
    }
    fd.release();
    return StoreError::None;
}

} // namespace

StoreError tryOpenRegularFile(QFile *file, const QString &path, FileAccess access,
    FileLocation *location, LinkRule rule, TryAgain *again)
{
    *again = TryAgain::No;
    auto at = std::make_unique<FileLocation::Data>();
    struct stat named;
    StoreError error = resolve(QFile::encodeName(path), rule, at.get(), &named);
    if (error == StoreError::None)
        error = openAt(file, *at, named, access, again);
    if (error == StoreError::None && location)
        location->d = std::move(at);
    return error;
}

namespace {

// Removes what a killed launcher left under at's name (see fileaccess.h). A running store holds
// its new file's lock. A write lease is given only where no other program has the file open,
// for reading or writing, locked or not, and holds off any that opens it meanwhile; where the
// system gives none (no leases, another account's file), nothing is removed.
StoreError removeLeftover(int folder, const QByteArray &name, TryAgain *again)
{
    struct stat named;
    if (fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone meanwhile: the name may be free now.
        if (errno == ENOENT)
            *again = TryAgain::AtOnce;
        return lastSystemError();
    }
    if (!S_ISREG(named.st_mode) || named.st_nlink != 1)
        return StoreError::Other;
    const Descriptor fd = openExisting(folder, name, named, false);
    if (!fd.isValid())
        return StoreError::Other;
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            return StoreError::Other;
        *again = TryAgain::WhenUnlocked;
        return StoreError::InUse;
    }
    if (fcntl(fd.get(), F_SETLEASE, F_WRLCK) == 0) {
        if (stillNamed(folder, name, fd.get()) && unlinkat(folder, name.constData(), 0) == 0)
            *again = TryAgain::AtOnce;
        fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    } else if (errno == EAGAIN) {
        // Another program has it open: it may let go within the wait, as a lock's holder does.
        *again = TryAgain::WhenUnlocked;
        return StoreError::InUse;
    }
    return StoreError::Other;
}

// Makes the new file under at's name, and locks it; TryAgain::AtOnce where a leftover had the
// name, or where the file was taken for one by another launcher before the lock was held.
StoreError createNamed(const FileLocation::Data &at, Descriptor *fd, TryAgain *again)
{
    *fd = Descriptor(openat(at.folder.get(), at.name.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd->isValid()) {
        if (errno == EEXIST)
            return removeLeftover(at.folder.get(), at.name, again);
        return lastSystemError();
    }
    if (flock(fd->get(), LOCK_EX) == 0 && stillNamed(at.folder.get(), at.name, fd->get()))
        return StoreError::None;
    *fd = Descriptor();
    *again = TryAgain::AtOnce;
    return StoreError::Other;
}

// Whether the folder only takes new names (chattr +a): a new file there could neither take the
// old one's name nor go again. False where its flags cannot be read.
bool onlyAddsNames(int folder)
{
    const Descriptor fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    int flags = 0;
    return fd.isValid() && ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL);
}

} // namespace

// Where the system allows it, the new file has no name until it takes the old one's place, so
// that a launcher that is killed meanwhile leaves nothing behind; elsewhere (NTFS and exFAT
// through FUSE) it has one, which the next store removes if the launcher was killed. Either way
// the file is locked from the start, so that no other launcher takes it for a leftover.
StoreError tryCreateFileBeside(
    const FileLocation &location, QFile *file, FileLocation *newLocation, TryAgain *again)
{
    *again = TryAgain::No;
    auto at = std::make_unique<FileLocation::Data>();
    at->folder = Descriptor(fcntl(location.d->folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!at->folder.isValid())
        return lastSystemError();
    Descriptor fd(openat(at->folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!fd.isValid() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return lastSystemError();
    if (fd.isValid() && flock(fd.get(), LOCK_EX) != 0)
        return lastSystemError();
    if (!fd.isValid()) {
        at->name = location.d->name + QFile::encodeName(newFileSuffix);
        const StoreError error = createNamed(*at, &fd, again);
        if (error != StoreError::None)
            return error;
    }
    if (!file->open(fd.get(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        fd = Descriptor();
        if (!at->name.isEmpty())
            unlinkat(at->folder.get(), at->name.constData(), 0);
        return StoreError::Other;
    }
    fd.release();
    newLocation->d = std::move(at);
    return StoreError::None;
}

StoreError tryNameFileBeside(
    const FileLocation &location, QFile *newFile, FileLocation *newLocation, TryAgain *again)
{
    *again = TryAgain::No;
    if (!newLocation->d->name.isEmpty())
        return StoreError::None;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(newFile->handle());
    const QByteArray name = location.d->name + QFile::encodeName(newFileSuffix);
    if (linkat(AT_FDCWD, self.constData(), newLocation->d->folder.get(), name.constData(),
            AT_SYMLINK_FOLLOW)
        != 0) {
        if (errno != EEXIST)
            return lastSystemError();
        return removeLeftover(newLocation->d->folder.get(), name, again);
    }
    newLocation->d->name = name;
    return StoreError::None;
}

// The old file stays locked until the new one has its name, so that a launcher waiting for the
// lock then finds the new one.
StoreError replaceFile(
    QFile *old, const FileLocation &location, QFile *newFile, const FileLocation &newLocation)
{
    if (renameat(newLocation.d->folder.get(), newLocation.d->name.constData(),
            location.d->folder.get(), location.d->name.constData())
        != 0) {
        return lastSystemError();
    }
    newFile->close();
    old->close();
    return StoreError::None;
}

void removeFile(QFile *file, const FileLocation &location)
{
    file->close();
    if (location.isValid())
        unlinkat(location.d->folder.get(), location.d->name.constData(), 0);
}

StoreError writeSomeAt(
    QFileDevice *file, qint64 offset, const char *data, qint64 size, qint64 *written)
{
    ssize_t result;
    do
        result = pwrite(file->handle(), data, size_t(size), off_t(offset));
    while (result < 0 && errno == EINTR);
    *written = qMax<qint64>(result, 0);
    return result < 0 ? lastSystemError() : StoreError::None;
}

StoreError reserveSpace(QFileDevice *file, qint64 size)
{
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(size) > limit.rlim_cur) {
        return StoreError::SizeLimit;
    }
    if (size <= 0)
        return StoreError::None;
    int result;
    do
        result = fallocate(file->handle(), FALLOC_FL_KEEP_SIZE, 0, off_t(size));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return StoreError::None;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return lastSystemError();
    // A file system that sets no room aside (NTFS through FUSE, some network ones): more than
    // the file holds already must be free.
    struct stat status;
    struct statvfs disk;
    if (fstat(file->handle(), &status) == 0 && fstatvfs(file->handle(), &disk) == 0
        && qint64(disk.f_bavail) * qint64(disk.f_frsize) < size - qint64(status.st_blocks) * 512) {
        return StoreError::NoRoom;
    }
    return StoreError::None;
}

StoreError flushToDisk(QFileDevice *file)
{
    return fsync(file->handle()) == 0 ? StoreError::None : lastSystemError();
}

namespace {

QList<QByteArray> attributeNames(int fd, bool *ok)
{
    *ok = false;
    ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
        // A file system without extended attributes: there are none to keep.
        *ok = errno == ENOTSUP;
        return {};
    }
    *ok = true;
    if (size == 0)
        return {};
    QByteArray names(int(size), '\0');
    size = flistxattr(fd, names.data(), size_t(names.size()));
    if (size < 0) {
        *ok = false;
        return {};
    }
    names.truncate(int(size));
    if (names.endsWith('\0'))
        names.chop(1);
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

// The flags chattr sets that a new file does not take from the old one (no dump, no atime, and
// the like) are given to it, and those it took from its folder but the old one lacks are taken
// away again. A file system without flags has none to keep.
bool copyInodeFlags(int from, int to)
{
    int flags = 0;
    if (ioctl(from, FS_IOC_GETFLAGS, &flags) != 0)
        return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL;
    int made = 0;
    if (ioctl(to, FS_IOC_GETFLAGS, &made) != 0)
        return false;
    const int wanted = (made & ~FS_FL_USER_MODIFIABLE) | (flags & FS_FL_USER_MODIFIABLE);
    if (wanted == made)
        return true;
    int given = 0;
    return ioctl(to, FS_IOC_SETFLAGS, &wanted) == 0 && ioctl(to, FS_IOC_GETFLAGS, &given) == 0
        && (given & FS_FL_USER_MODIFIABLE) == (flags & FS_FL_USER_MODIFIABLE);
}

// Whether a file system is mounted on the file itself (a bind mount, as containers and sandboxes
// give a configuration file): its name then stays with it, and no other file takes it.
bool isMountRoot(int fd)
{
    struct statx status;
    return statx(fd, "", AT_EMPTY_PATH, 0, &status) == 0
        && (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
        && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Whether this process may give a file any owner and group.
bool mayChangeOwners()
{
    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    return syscall(SYS_capget, &header, data) == 0
        && (data[CAP_CHOWN / 32].effective & (1u << (CAP_CHOWN % 32))) != 0;
}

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
    // The mode after the owner, which may clear its set-id bits; the access list after the
    // mode, which holds part of it.
    return fchmod(to.handle(), owner.st_mode & 07777) == 0
        && copyExtendedAttributes(from.handle(), to.handle())
        && copyInodeFlags(from.handle(), to.handle());
}

namespace {

bool isOwnGroup(gid_t group)
{
    if (group == getegid())
        return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int listed = getgroups(count, groups.data());
    return listed > 0 && std::find(groups.begin(), groups.begin() + listed, group) != groups.end();
}

// Whether a new file that this process makes in folder can be given the owner and group that
// status names: its own, or any where it may change owners. A folder with the set-group-ID bit
// gives its group to every new file in it.
bool ownerCanBeGiven(const struct stat &status, int folder)
{
    if (mayChangeOwners())
        return true;
    if (status.st_uid != geteuid())
        return false;
    if (isOwnGroup(status.st_gid))
        return true;
    struct stat folderStatus;
    return fstat(folder, &folderStatus) == 0 && (folderStatus.st_mode & S_ISGID)
        && folderStatus.st_gid == status.st_gid;
}

// Whether a new file can be made in folder and take a name there: the system's own check of the
// folder's permissions, access list, read-only mount and immutable flag, for this process's
// rights, and no folder that only takes new names (chattr +a), where a new file could neither
// take the old one's name nor go again.
bool folderTakesNewFile(int folder)
{
    return faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) == 0 && !onlyAddsNames(folder);
}

} // namespace

WriteFacts writeFactsOf(const QFileDevice &file, const FileLocation &location)
{
    WriteFacts facts;
    struct stat status;
    if (fstat(file.handle(), &status) != 0) {
        // Nothing is known of what a new file would have to carry.
        facts.ownerCanBeGiven = false;
        return facts;
    }
    facts.otherNames = status.st_nlink > 1;
    facts.mountedOnFile = isMountRoot(file.handle());
    facts.ownerCanBeGiven = ownerCanBeGiven(status, location.d->folder.get());
    facts.folderTakesNewFile = folderTakesNewFile(location.d->folder.get());
    return facts;
}

bool hasOtherNames(const QFileDevice &file)
{
    struct stat status;
    return fstat(file.handle(), &status) == 0 && status.st_nlink > 1;
}

bool isSameFile(const QString &first, const QString &second)
{
    struct stat one;
    struct stat other;
    return stat(QFile::encodeName(first).constData(), &one) == 0
        && stat(QFile::encodeName(second).constData(), &other) == 0 && sameFile(one, other);
}

namespace {

StoreError lastSystemError()
{
    switch (errno) {
    case ENOENT:
    case ENOTDIR:
    // A name longer than the file system allows names nothing there.
    case ENAMETOOLONG:
        return StoreError::NotFound;
    case EACCES:
    case EPERM:
        return StoreError::PermissionDenied;
    case EROFS:
        return StoreError::ReadOnly;
    case ENOSPC:
    case EDQUOT:
        return StoreError::NoRoom;
    case EFBIG:
        return StoreError::SizeLimit;
    case ELOOP:
    case ENXIO:
    case EISDIR:
        return StoreError::NotRegular;
    default:
        return StoreError::Other;
    }
}

} // namespace
