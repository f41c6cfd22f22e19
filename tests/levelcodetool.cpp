// Reads or rewrites the level-code file in the current directory from the command line, so that
// tests can do it as another user, under resource limits, in a process that is killed, or under
// Wine; replaces it by a new file whatever the system would choose; adds a code to the codes
// used before, as a launcher does; and holds the file locked, or leased, as another program
// might.
#include "filerewrite.h"
#include "levelcodefile.h"
#include "storereasons.h"
#include "usedcodes.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QThread>

#ifdef Q_OS_WIN
#    include <windows.h>

#    include <aclapi.h>
#    include <sddl.h>
#else
#    include <csignal>
#    include <fcntl.h>
#    include <sys/file.h>
#    include <unistd.h>
#endif

namespace {

const char *outcomeName(StoreResult::Outcome outcome)
{
    switch (outcome) {
    case StoreResult::Outcome::Stored:
        return "stored";
    case StoreResult::Outcome::AlreadyStored:
        return "already stored";
    case StoreResult::Outcome::NotStored:
        break;
    }
    return "not stored";
}

// Holds the file locked, through a handle that may only read it, for the given seconds; says
// "locked" once it holds the lock.
int holdLock(int seconds)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(levelCodeFileName.utf16()),
        GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED whole = {};
    if (handle == INVALID_HANDLE_VALUE
        || !LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        return 1;
    }
#else
    const int fd = open(QFile::encodeName(levelCodeFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0)
        return 1;
#endif
    QTextStream(stdout) << "locked" << Qt::endl;
    QThread::sleep(seconds);
    return 0;
}

#ifdef Q_OS_LINUX
// Holds a read lease on the file for the given seconds, as a file server (Samba, NFS) holds one
// for a client that has it open, and lets the notices of opens that would break it pass
// unheeded; says "leased" once it holds the lease.
int holdLease(int seconds)
{
    signal(SIGIO, SIG_IGN);
    const int fd = open(QFile::encodeName(levelCodeFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fcntl(fd, F_SETLEASE, F_RDLCK) != 0)
        return 1;
    QTextStream(stdout) << "leased" << Qt::endl;
    QThread::sleep(seconds);
    return 0;
}
#endif

#ifdef Q_OS_WIN
// Prints the file's access list in the security descriptor language, after setting it from
// sddl where given; Wine's icacls does neither.
int accessList(const QString &sddl)
{
    const auto *name = reinterpret_cast<const wchar_t *>(levelCodeFileName.utf16());
    if (!sddl.isEmpty()) {
        PSECURITY_DESCRIPTOR wanted = nullptr;
        PACL list = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
                reinterpret_cast<const wchar_t *>(sddl.utf16()), SDDL_REVISION_1, &wanted, nullptr)
            || !GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted)
            || SetNamedSecurityInfoW(const_cast<wchar_t *>(name), SE_FILE_OBJECT,
                   DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                   nullptr, list, nullptr)
                != ERROR_SUCCESS) {
            return 1;
        }
        LocalFree(wanted);
    }
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    wchar_t *text = nullptr;
    if (GetNamedSecurityInfoW(name, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
            nullptr, nullptr, &descriptor)
            != ERROR_SUCCESS
        || !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return 1;
    }
    QTextStream(stdout) << QString::fromWCharArray(text) << '\n';
    LocalFree(text);
    LocalFree(descriptor);
    return 0;
}
#endif

// Puts the file's lines, each simplified and the level-code line holding code, in its place by
// a new file, whatever the system would choose: the replacing step itself, for a system that
// chooses to write in place (Wine). ASCII files only.
int replaceWith(const QString &code)
{
    FileRewrite file(maxLevelCodeFileSize, LinkRule::FollowSafeLinks);
    StoreError error = file.open(levelCodeFileName);
    if (error == StoreError::None) {
        const QByteArray content = withCode(QString::fromLatin1(file.content()), code).toLatin1();
        // Wine's Unix mode, and the owner a new file there gets, set aside: the rest of the
        // file's facts decide, a second name too.
        WriteFacts facts = file.facts();
        facts.unixModeAside = false;
        facts.ownerCanBeGiven = true;
        error = file.replaceContent(content, { " ", "\n" }, facts);
    }
    QTextStream(stdout) << "replaced: " << storeReason(error).name << '\n';
    return 0;
}

// Prints what decides how the file is written, as the store finds it, and the way chosen.
int printFacts()
{
    QFile file;
    FileLocation location;
    TryAgain again = TryAgain::No;
    const StoreError error = tryOpenRegularFile(&file, levelCodeFileName,
        FileAccess::ReadWriteLocked, &location, LinkRule::FollowSafeLinks, &again);
    if (error != StoreError::None) {
        QTextStream(stdout) << "not opened: " << storeReason(error).name << '\n';
        return 0;
    }
    const WriteFacts facts = writeFactsOf(file, location);
    const WriteWay way = chooseWriteWay(facts).way;
    QTextStream(stdout) << "folder takes a new file " << int(facts.folderTakesNewFile)
                        << ", mounted on the file " << int(facts.mountedOnFile) << ", other names "
                        << int(facts.otherNames) << ", owner can be given "
                        << int(facts.ownerCanBeGiven) << ", more than data "
                        << int(facts.keepsMoreThanData) << ", a Unix mode aside "
                        << int(facts.unixModeAside) << ": "
                        << (way == WriteWay::Replace          ? "replace"
                                   : way == WriteWay::InPlace ? "in place"
                                                              : "refuse")
                        << '\n';
    return 0;
}

#ifdef Q_OS_WIN
// Prints the file's creation time (in 100 ns since 1601), after setting it to time where given.
int creationTime(const QString &time)
{
    const HANDLE handle = CreateFileW(reinterpret_cast<const wchar_t *>(levelCodeFileName.utf16()),
        GENERIC_READ | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return 1;
    FILE_BASIC_INFO basic {};
    if (!time.isEmpty()) {
        basic.CreationTime.QuadPart = time.toLongLong();
        if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) {
            CloseHandle(handle);
            return 1;
        }
    }
    const bool read = GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(handle);
    if (!read)
        return 1;
    QTextStream(stdout) << basic.CreationTime.QuadPart << '\n';
    return 0;
}

// Gives the file another name, as a backup made with a hard link.
int hardLink(const QString &name)
{
    return CreateHardLinkW(reinterpret_cast<const wchar_t *>(name.utf16()),
               reinterpret_cast<const wchar_t *>(levelCodeFileName.utf16()), nullptr)
        ? 0
        : 1;
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("read")) {
        QTextStream(stdout) << readCodeInFile(QStringLiteral(".")).code << '\n';
        return 0;
    }
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("write")) {
        const StoreResult result = writeCodeToFile(QStringLiteral("."), arguments.at(2));
        QTextStream(stdout) << outcomeName(result.outcome) << ": " << storeReason(result.error).name
                            << '\n';
        return 0;
    }
    // Two of these started together begin at one moment: once the file named after --after is
    // there.
    if (arguments.size() >= 5 && arguments.at(1) == QLatin1String("remember")
        && arguments.at(2) == QLatin1String("--after")) {
        while (!QFile::exists(arguments.at(3)))
            QThread::msleep(1);
        for (const QString &code : arguments.mid(4))
            UsedCodes::remember(code);
        return 0;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("used")) {
        QTextStream(stdout) << UsedCodes::read().join(QLatin1Char(' ')) << '\n';
        return 0;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("facts"))
        return printFacts();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("replace"))
        return replaceWith(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("lock"))
        return holdLock(arguments.at(2).toInt());
#ifdef Q_OS_LINUX
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("lease"))
        return holdLease(arguments.at(2).toInt());
#endif
#ifdef Q_OS_WIN
    if (arguments.size() >= 2 && arguments.size() <= 3 && arguments.at(1) == QLatin1String("acl"))
        return accessList(arguments.value(2));
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("hardlink"))
        return hardLink(arguments.at(2));
    if (arguments.size() >= 2 && arguments.size() <= 3
        && arguments.at(1) == QLatin1String("created")) {
        return creationTime(arguments.value(2));
    }
#endif
    QTextStream(stderr) << "usage: levelcodetool read | write CODE | replace CODE | facts | "
                           "remember --after FILE CODE... | used | lock "
                           "SECONDS | lease SECONDS "
                           "(Linux) | acl [SDDL] | hardlink NAME | created [TIME] (Windows)\n";
    return 2;
}
