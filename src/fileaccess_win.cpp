#include "fileaccess.h"

#include "widestring_win.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <aclapi.h>

struct FileLocation::Data
{
    QString path; // in the extended-length form
};

FileLocation::FileLocation()
    : d(std::make_unique<Data>())
{ }
FileLocation::~FileLocation() = default;

bool FileLocation::isValid() const
{
    return d && !d->path.isEmpty();
}

QString systemPath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.startsWith(QLatin1String("\\\\?\\")))
        return native;
    const QString absolute
        = QDir::toNativeSeparators(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    if (absolute.startsWith(QLatin1String("\\\\")))
        return QLatin1String("\\\\?\\UNC\\") + absolute.mid(2);
    return QLatin1String("\\\\?\\") + absolute;
}

namespace {

StoreError lastSystemError();

// A handle this source opened, closed when it goes out of scope, so that no early return closes
// one by hand. The close leaves the last error as the failing call set it, so that the system's
// error can be read after an early return too.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle)
        : handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle)
    { }
    ~Handle() { reset(); }
    Handle(Handle &&other) noexcept
        : handle(other.release())
    { }
    Handle &operator=(Handle &&other) noexcept
    {
        reset(other.release());
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    HANDLE get() const { return handle; }
    bool isValid() const { return handle != nullptr; }
    // Gives the handle to its new owner (a QFile), which closes it from now on.
    HANDLE release() { return std::exchange(handle, nullptr); }

private:
    void reset(HANDLE next = nullptr)
    {
        if (handle) {
            const DWORD error = GetLastError();
            CloseHandle(handle);
            SetLastError(error);
        }
        handle = next;
    }

    HANDLE handle = nullptr;
};

HANDLE nativeHandle(const QFileDevice &file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.handle()));
}

HANDLE openHandle(const QString &path, DWORD access, DWORD creation = OPEN_EXISTING)
{
    return CreateFileW(wide(path), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The file or folder at path, opened only to ask about it. A folder opens only with the backup
// flag, which changes nothing for a file.
HANDLE openToQuery(const QString &path)
{
    return CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool sameFile(HANDLE handle, const QString &path)
{
    const Handle named(openToQuery(path));
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return named.isValid() && GetFileInformationByHandle(handle, &a)
        && GetFileInformationByHandle(named.get(), &b)
        && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh
        && a.nFileIndexLow == b.nFileIndexLow;
}

// The path of the very file open as handle, as the system names it.
QString finalPath(HANDLE handle)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(
            handle, &path[0], DWORD(path.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length > 0 && length < path.size())
            return systemPath(QString::fromWCharArray(path.data(), int(length)));
        // Windows asks for the size it needs; Wine only says that the buffer is too small.
        if (length == 0 && (GetLastError() != ERROR_MORE_DATA || path.size() > 32768))
            return QString();
        path.resize(length > 0 ? length + 1 : path.size() * 2);
    }
}

// Windows' locks keep everybody else out, readers too: a reader takes a shared lock, and tries
// again once a writer is done, as a writer does after a reader. The lock is taken without waiting.
StoreError lockNow(HANDLE handle, bool exclusive, TryAgain *again)
{
    OVERLAPPED whole = {};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(handle, flags, 0, MAXDWORD, MAXDWORD, &whole))
        return StoreError::None;
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING)
        return lastSystemError();
    *again = TryAgain::WhenUnlocked;
    return StoreError::InUse;
}

// Hands the handle to file, which closes it.
StoreError adopt(QFile *file, Handle handle, QIODevice::OpenMode mode)
{
    const bool writes = mode & QIODevice::WriteOnly;
    const bool reads = mode & QIODevice::ReadOnly;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()),
        _O_BINARY | (writes ? (reads ? _O_RDWR : _O_WRONLY) : _O_RDONLY));
    if (fd < 0)
        return StoreError::Other;
    // The C runtime's descriptor owns the handle now.
    handle.release();
    if (!file->open(fd, mode, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return StoreError::Other;
    }
    return StoreError::None;
}

} // namespace

namespace {

// Opens the file at native only if it is a regular file: a folder, a device, a console or a pipe
// is turned away, and under LinkRule::FileItself a link or junction in its place.
StoreError openIfRegular(const QString &native, bool forWriting, LinkRule rule, Handle *handle)
{
    const bool itself = rule == LinkRule::FileItself;
    const DWORD attributes = GetFileAttributesW(wide(native));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastSystemError();
    if (itself && (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return StoreError::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return StoreError::NotRegular;
    *handle = Handle(CreateFileW(wide(native), GENERIC_READ | (forWriting ? GENERIC_WRITE : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
    if (!handle->isValid()) {
        const StoreError error = lastSystemError();
        if (error == StoreError::PermissionDenied && (attributes & FILE_ATTRIBUTE_READONLY))
            return StoreError::ReadOnly;
        return error;
    }
    if (GetFileType(handle->get()) != FILE_TYPE_DISK) {
        *handle = Handle();
        return StoreError::NotRegular;
    }
    return StoreError::None;
}

// Where the file open as handle is. Wine names no file whose path is longer than MAX_PATH:
// there the name that was opened stands, as long as it still names the file.
QString whereOpened(HANDLE handle, const QString &native)
{
    const QString real = finalPath(handle);
    if (real.isEmpty() && sameFile(handle, native))
        return native;
    return real;
}

// The folder that holds the file at native. A drive's root folder keeps its backslash: without
// it, the path names the volume.
QString folderOf(const QString &native)
{
    QString folder = native.left(native.lastIndexOf(QLatin1Char('\\')));
    if (folder.endsWith(QLatin1Char(':')))
        folder += QLatin1Char('\\');
    return folder;
}

// Whether the file open as handle is itself in the folder of native under that name: no link
// or junction has led elsewhere, not even one that took the name after it was looked at.
bool isFileItself(HANDLE handle, const QString &native)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)
        || (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return false;
    }
    const int slash = native.lastIndexOf(QLatin1Char('\\'));
    const QString folderName = folderOf(native);
    const Handle folder(openToQuery(folderName));
    if (!folder.isValid())
        return false;
    QString folderPath = whereOpened(folder.get(), folderName);
    if (folderPath.endsWith(QLatin1Char('\\')))
        folderPath.chop(1);
    const QString filePath = whereOpened(handle, native);
    return !folderPath.isEmpty()
        && filePath.compare(folderPath + native.mid(slash), Qt::CaseInsensitive) == 0;
}

} // namespace

StoreError tryOpenRegularFile(QFile *file, const QString &path, FileAccess access,
    FileLocation *location, LinkRule rule, TryAgain *again)
{
    *again = TryAgain::No;
    const bool locked = access == FileAccess::ReadWriteLocked;
    const QString native = systemPath(path);
    Handle handle;
    StoreError error = openIfRegular(native, locked, rule, &handle);
    if (error != StoreError::None)
        return error;
    if (rule == LinkRule::FileItself && !isFileItself(handle.get(), native))
        return StoreError::Link;
    error = lockNow(handle.get(), locked, again);
    if (error != StoreError::None)
        return error;
    // Another launcher may have put a new file in its place while this one waited.
    if (locked && !sameFile(handle.get(), native)) {
        *again = TryAgain::AtOnce;
        return StoreError::KeptChanging;
    }
    const QString real = location ? whereOpened(handle.get(), native) : native;
    if (real.isEmpty())
        return lastSystemError();
    error = adopt(file, std::move(handle), locked ? QIODevice::ReadWrite : QIODevice::ReadOnly);
    if (error == StoreError::None && location)
        location->d->path = real;
    return error;
}

namespace {

bool markForDeletion(HANDLE handle, bool deleted)
{
    FILE_DISPOSITION_INFO disposition {};
    disposition.DeleteFile = deleted;
    return SetFileInformationByHandle(
        handle, FileDispositionInfo, &disposition, sizeof disposition);
}

} // namespace

namespace {

// Removes what a launcher left under path (see fileaccess.h): the delete mark covers a killed
// one, so only one that ended with the system (a power cut) leaves a file. A file opens without
// sharing only where nobody else has it open; a running store holds its new file open.
StoreError removeLeftover(const QString &path, TryAgain *again)
{
    const Handle leftover(CreateFileW(wide(path), DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!leftover.isValid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION)
            *again = TryAgain::WhenUnlocked;
        else if (error == ERROR_FILE_NOT_FOUND)
            *again = TryAgain::AtOnce;
        return lastSystemError();
    }
    BY_HANDLE_FILE_INFORMATION information;
    const bool regular = GetFileInformationByHandle(leftover.get(), &information)
        && !(information.dwFileAttributes
            & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        && information.nNumberOfLinks == 1;
    if (regular && markForDeletion(leftover.get(), true))
        *again = TryAgain::AtOnce;
    return StoreError::Other;
}

} // namespace

// The new file is marked for deletion from the start: the system deletes it when its handle
// closes, also when the launcher is killed, until replaceFile() takes the mark back just before
// it takes the old one's place. (FILE_FLAG_DELETE_ON_CLOSE could not be taken back.)
StoreError tryCreateFileBeside(
    const FileLocation &location, QFile *file, FileLocation *newLocation, TryAgain *again)
{
    *again = TryAgain::No;
    const QString path = location.d->path + newFileSuffix;
    // It is to take the old file's access list: it may change its own.
    Handle handle(openHandle(
        path, GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC | DELETE, CREATE_NEW));
    if (!handle.isValid()) {
        if (GetLastError() == ERROR_FILE_EXISTS)
            return removeLeftover(path, again);
        return lastSystemError();
    }
    if (!markForDeletion(handle.get(), true)) {
        const StoreError error = lastSystemError();
        handle = Handle();
        DeleteFileW(wide(path));
        return error;
    }
    newLocation->d->path = path;
    const StoreError adopted = adopt(file, std::move(handle), QIODevice::WriteOnly);
    if (adopted != StoreError::None)
        DeleteFileW(wide(path));
    return adopted;
}

// The new file has its name from the start.
StoreError tryNameFileBeside(const FileLocation &, QFile *, FileLocation *, TryAgain *again)
{
    *again = TryAgain::No;
    return StoreError::None;
}

// Windows replaces no file that is held open, so the old file is let go of, and its lock given
// up, just before the new one takes its place. A launcher that takes the lock then may still
// read the old file, and makes of it what it would have made of the new one: every rewrite
// gives the same lines but for the code. The new file takes the old one's name in one step, so
// that the name never leads nowhere (ReplaceFileW does not promise that, and under Wine it does
// not); copyAccess() has given it what decides who may use it.
StoreError replaceFile(
    QFile *old, const FileLocation &location, QFile *newFile, const FileLocation &newLocation)
{
    if (!markForDeletion(nativeHandle(*newFile), false))
        return lastSystemError();
    old->close();
    // The new file stays open until it has the old one's name: no other launcher takes it for a
    // leftover meanwhile.
    const bool moved = MoveFileExW(wide(newLocation.d->path), wide(location.d->path),
        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    const StoreError error = moved ? StoreError::None : lastSystemError();
    if (!moved)
        markForDeletion(nativeHandle(*newFile), true);
    newFile->close();
    return error;
}

void removeFile(QFile *file, const FileLocation &location)
{
    file->close();
    if (location.isValid())
        DeleteFileW(wide(location.d->path));
}

StoreError writeSomeAt(
    QFileDevice *file, qint64 offset, const char *data, qint64 size, qint64 *written)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD count = 0;
    const bool wrote = WriteFile(nativeHandle(*file), data, DWORD(size), &count, &at);
    *written = count;
    return wrote ? StoreError::None : lastSystemError();
}

// Wine sets no room aside on Linux and says it did, so that the disk's free room is asked first,
// which every system tells: more than the file holds already must be free.
StoreError reserveSpace(QFileDevice *file, qint64 size)
{
    const HANDLE handle = nativeHandle(*file);
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard)
        || size <= standard.AllocationSize.QuadPart) {
        return StoreError::None;
    }
    const QString path = finalPath(handle);
    QString folder = folderOf(path);
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    ULARGE_INTEGER free {};
    if (!path.isEmpty() && GetDiskFreeSpaceExW(wide(folder), &free, nullptr, nullptr)
        && free.QuadPart < ULONGLONG(size - standard.AllocationSize.QuadPart)) {
        return StoreError::NoRoom;
    }
    FILE_ALLOCATION_INFO allocation {};
    allocation.AllocationSize.QuadPart = size;
    if (!SetFileInformationByHandle(handle, FileAllocationInfo, &allocation, sizeof allocation)
        && GetLastError() == ERROR_DISK_FULL) {
        return StoreError::NoRoom;
    }
    return StoreError::None;
}

StoreError flushToDisk(QFileDevice *file)
{
    return FlushFileBuffers(nativeHandle(*file)) ? StoreError::None : lastSystemError();
}

namespace {

// Whether the file has a stream besides its data, or might have: its streams are not copied.
bool mayHaveNamedStreams(HANDLE handle)
{
    std::vector<char> buffer(64 * 1024);
    if (!GetFileInformationByHandleEx(
            handle, FileStreamInfo, buffer.data(), DWORD(buffer.size()))) {
        // A file system that does not tell (as FAT, which has no streams) has none to keep.
        const DWORD error = GetLastError();
        return error != ERROR_HANDLE_EOF && error != ERROR_INVALID_FUNCTION
            && error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED;
    }
    const char *at = buffer.data();
    for (;;) {
        const auto *stream = reinterpret_cast<const FILE_STREAM_INFO *>(at);
        const QString name = QString::fromWCharArray(
            stream->StreamName, int(stream->StreamNameLength / sizeof(wchar_t)));
        if (name != QLatin1String("::$DATA"))
            return true;
        if (stream->NextEntryOffset == 0)
            return false;
        at += stream->NextEntryOffset;
    }
}

constexpr DWORD keptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// What a new file cannot simply be given: the file is written in place instead.
constexpr DWORD attributesNotCopied = FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_ENCRYPTED
    | FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_REPARSE_POINT;

// The file's owner and access list; null where they cannot be read.
struct Security
{
    Security(HANDLE handle)
    {
        if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                &accessList, nullptr, &descriptor)
            != ERROR_SUCCESS) {
            descriptor = nullptr;
        }
    }
    ~Security() { LocalFree(descriptor); }
    Security(const Security &) = delete;
    Security &operator=(const Security &) = delete;

    PSID owner = nullptr;
    PACL accessList = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
};

// Under Wine, a file on Linux or macOS has a Unix mode besides what Windows sees of it. Wine
// makes a new file's mode from the access list it is given, which does not hold the group's
// rights, and adds rights of its own; no Windows call reads or sets the mode itself. A new file
// would not keep the old one's (a 600 file became 775), so there the file is written in place.
// The replacing itself is tested there all the same, called on its own.
bool unixModeAside()
{
    static const bool wine
        = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

} // namespace

namespace {

// Whether the process's token makes a new file's owner the one the file has: a new file's owner
// is the token's default owner (for an elevated administrator, the Administrators group), and
// only the right to restore files could give it another.
bool ownerCanBeGiven(HANDLE handle)
{
    const Security file(handle);
    HANDLE opened = nullptr;
    if (!file.descriptor || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened))
        return false;
    const Handle token(opened);
    DWORD size = 0;
    GetTokenInformation(token.get(), TokenOwner, nullptr, 0, &size);
    std::vector<char> buffer(size);
    return size > 0 && GetTokenInformation(token.get(), TokenOwner, buffer.data(), size, &size)
        && EqualSid(reinterpret_cast<TOKEN_OWNER *>(buffer.data())->Owner, file.owner);
}

// Whether the folder of the file at path takes a new file, and the file's name there may go to
// another: opening the folder to add a file, and the file to delete it, asks the system's own
// check of the rights without changing anything. A file that another program holds open without
// letting it be deleted is no obstacle here: that is found at the last step, as it may have let
// go by then.
bool folderTakesNewFile(const QString &path)
{
    const Handle folder(CreateFileW(wide(folderOf(path)), FILE_ADD_FILE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder.isValid())
        return false;
    const Handle name(
        CreateFileW(wide(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    return name.isValid() || GetLastError() == ERROR_SHARING_VIOLATION;
}

} // namespace

WriteFacts writeFactsOf(const QFileDevice &file, const FileLocation &location)
{
    const HANDLE handle = nativeHandle(file);
    WriteFacts facts;
    BY_HANDLE_FILE_INFORMATION information;
    facts.otherNames
        = GetFileInformationByHandle(handle, &information) && information.nNumberOfLinks > 1;
    FILE_BASIC_INFO basic;
    facts.keepsMoreThanData
        = !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)
        || (basic.FileAttributes & attributesNotCopied) || mayHaveNamedStreams(handle);
    facts.unixModeAside = unixModeAside();
    facts.ownerCanBeGiven = ownerCanBeGiven(handle);
    facts.folderTakesNewFile = folderTakesNewFile(location.d->path);
    return facts;
}

// The new file gets the old one's attributes, creation time and access list (its own entries,
// and whether it takes those of its folder); writeFactsOf() has told that it has the old one's
// owner, and nothing else to carry.
bool copyAccess(const QFileDevice &from, const QFileDevice &to)
{
    const HANDLE source = nativeHandle(from);
    const HANDLE target = nativeHandle(to);
    FILE_BASIC_INFO basic;
    if (!GetFileInformationByHandleEx(source, FileBasicInfo, &basic, sizeof basic))
        return false;
    const Security old(source);
    if (!old.descriptor)
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(old.descriptor, &control, &revision))
        return false;
    const SECURITY_INFORMATION which = DACL_SECURITY_INFORMATION
        | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                         : UNPROTECTED_DACL_SECURITY_INFORMATION);
    if (SetSecurityInfo(target, SE_FILE_OBJECT, which, nullptr, nullptr, old.accessList, nullptr)
        != ERROR_SUCCESS) {
        return false;
    }
    FILE_BASIC_INFO kept = {};
    kept.CreationTime = basic.CreationTime;
    kept.FileAttributes = basic.FileAttributes & keptAttributes;
    if (kept.FileAttributes == 0)
        kept.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(target, FileBasicInfo, &kept, sizeof kept);
}

bool hasOtherNames(const QFileDevice &file)
{
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileInformationByHandle(nativeHandle(file), &information)
        && information.nNumberOfLinks > 1;
}

bool isSameFile(const QString &first, const QString &second)
{
    const Handle handle(openToQuery(systemPath(first)));
    return handle.isValid() && sameFile(handle.get(), systemPath(second));
}

namespace {

StoreError lastSystemError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // A name longer than the file system allows, or one it cannot hold, names nothing there.
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME:
        return StoreError::NotFound;
    case ERROR_ACCESS_DENIED:
        return StoreError::PermissionDenied;
    case ERROR_WRITE_PROTECT:
        return StoreError::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return StoreError::NoRoom;
    case ERROR_FILE_TOO_LARGE:
        return StoreError::SizeLimit;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return StoreError::InUse;
    default:
        return StoreError::Other;
    }
}

} // namespace
