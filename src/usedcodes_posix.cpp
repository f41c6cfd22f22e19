#include "usedcodes.h"

#include "samefile_posix.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString name = QStringLiteral("UsedCodes");

// Fifty codes of 256 characters, escaped, are some tens of KiB; a far larger file is none of
// the launcher's.
constexpr qint64 maxFileSize = 1024 * 1024;

// How long another launcher's change of the list is waited for: the game has started by then,
// and a code not added is no loss worth a longer wait.
constexpr int lockWaitMilliseconds = 1000;
constexpr int staleLockMilliseconds = 10000;

// Where QSettings keeps the player's settings for the organisation and the application on Linux
// and other Unix systems.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Pellucor/VorriskLauncher.conf");
}

// The lock every launcher takes to change the list, beside it under a name of the launcher's
// own: QSettings keeps its own lock beside the file it syncs, the list's name followed by
// ".lock".
QString listLockPath(const QString &path)
{
    return path + QLatin1String(".used-codes-lock");
}

// Whether the bytes are what QSettings writes for the list and nothing more: its group and its
// key, each once at most. A file of anything else (another program's settings, a game's
// configuration that a link leads to) is not the launcher's.
bool readsAsList(const QByteArray &bytes)
{
    int groups = 0;
    int keys = 0;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (line == "[General]")
            ++groups;
        else if (line.startsWith(name.toLatin1() + '='))
            ++keys;
        else
            return false;
    }
    return groups <= 1 && keys <= 1;
}

// What stands at a name: nothing, a regular file (links followed), or anything else.
enum class Place
{
    Missing,
    RegularFile,
    Other
};

Place placeAt(const QString &path, struct stat *status)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (lstat(encoded.constData(), status) != 0)
        return errno == ENOENT ? Place::Missing : Place::Other;
    if (stat(encoded.constData(), status) != 0 || !S_ISREG(status->st_mode))
        return Place::Other;
    return Place::RegularFile;
}

// Whether the list's place holds the list, or nothing yet (*missing), as QSettings may open it:
// a regular file of the launcher's size that reads as the list, opened without waiting, in case
// something that would keep an open waiting (a FIFO) took the name after it was looked at.
// *status receives the file's identity.
bool holdsListOrNothing(const QString &path, struct stat *status, bool *missing)
{
    const Place place = placeAt(path, status);
    *missing = place == Place::Missing;
    if (place != Place::RegularFile)
        return *missing;
    if (status->st_size > maxFileSize)
        return false;
    const int fd
        = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QFile file;
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !sameFile(opened, *status)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return false;
    }
    const QByteArray bytes = file.read(maxFileSize + 1);
    return file.error() == QFileDevice::NoError && bytes.size() <= maxFileSize
        && readsAsList(bytes);
}

// The removal locks that QLockFile makes beside a lock while it takes over a stale one: the
// lock's name followed by ".rmlock", once or more, for the removal lock's own. One lives for a
// moment; a launcher killed in that moment leaves it, and each one killed there adds a name to
// the chain, which QLockFile never clears, until a name is too long to be made and no launcher
// can take the lock over any more. Each of those names in lock's folder that holds a regular
// file is removed: where notAfter is valid, only one last changed before it.
void removeRemovalLocks(const QString &lock, const QDateTime &notAfter)
{
    const QFileInfo info(lock);
    const QString removal = QStringLiteral(".rmlock");
    const QStringList names = info.dir().entryList(QStringList { info.fileName() + removal + u'*' },
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        QStringView rest = QStringView(name).mid(info.fileName().size());
        while (rest.startsWith(removal))
            rest = rest.mid(removal.size());
        const QString path = info.dir().filePath(name);
        struct stat status;
        if (rest.isEmpty() && placeAt(path, &status) == Place::RegularFile
            && (!notAfter.isValid() || QFileInfo(path).lastModified() < notAfter)) {
            QFile::remove(path);
        }
    }
}

// Under the list's lock, which every launcher takes before QSettings takes its own, no other
// launcher is changing the list: what stands at QSettings' lock, and at the removal locks of
// either lock, is what a killed launcher left. Each is removed where it is a regular file;
// QSettings then never waits on one, and nothing of the launcher's stays beside the list.
void removeLeftoverLocks(const QString &listLock, const QString &settingsLock)
{
    struct stat status;
    if (placeAt(settingsLock, &status) == Place::RegularFile)
        QFile::remove(settingsLock);
    removeRemovalLocks(listLock, QDateTime());
    removeRemovalLocks(settingsLock, QDateTime());
}

// Whether the list's place still holds what it held when it was looked at: the same file, or
// still nothing.
bool stillAsSeen(const QString &path, bool wasMissing, const struct stat &seen)
{
    struct stat status;
    const Place place = placeAt(path, &status);
    if (wasMissing)
        return place == Place::Missing;
    return place == Place::RegularFile && sameFile(status, seen);
}

// QSettings on the list, which it reads as it is made; the list's value or none where it is
// anything else.
QVariant valueIn(const QSettings &settings)
{
    return settings.status() == QSettings::NoError ? settings.value(name) : QVariant();
}

} // namespace

QVariant readUsedCodesSetting()
{
    const QString path = settingsPath();
    struct stat status;
    bool missing = false;
    if (!holdsListOrNothing(path, &status, &missing) || missing)
        return QVariant();
    return valueIn(QSettings(path, QSettings::IniFormat));
}

// As QSettings' own sync does, under a lock of the launcher's own: the list read again under it,
// and written with QSettings, which takes its own lock too and saves with QSaveFile, through a
// link to the list it leads to. A lock that a killed launcher left is taken over, as QLockFile
// does. What stands in the list's place or at either lock that would keep QSettings waiting, or
// that is not the launcher's, is left as it is, and nothing is written.
void changeUsedCodesSetting(const std::function<QStringList(const QVariant &stored)> &change)
{
    const QString path = settingsPath();
    // The folder is made as QSettings would make it, for the lock to be made in.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    struct stat status;
    if (placeAt(listLockPath(path), &status) == Place::Other)
        return;
    // A removal lock older than a stale lock is a killed launcher's: none lives that long.
    removeRemovalLocks(
        listLockPath(path), QDateTime::currentDateTime().addMSecs(-staleLockMilliseconds));
    QLockFile lock(listLockPath(path));
    // A change takes some milliseconds: a lock this old, though its launcher may seem to run
    // (its process number taken by another since, or a kill before the number was written), is
    // a killed launcher's.
    lock.setStaleLockTime(staleLockMilliseconds);
    if (!lock.tryLock(lockWaitMilliseconds))
        return;
    const QString settingsLock = path + QLatin1String(".lock");
    if (placeAt(settingsLock, &status) == Place::Other)
        return;
    removeLeftoverLocks(listLockPath(path), settingsLock);
    struct stat list;
    bool missing = false;
    if (!holdsListOrNothing(path, &list, &missing))
        return;
    QSettings settings(path, QSettings::IniFormat);
    const QStringList codes = change(missing ? QVariant() : valueIn(settings));
    if (settings.status() != QSettings::NoError || !stillAsSeen(path, missing, list))
        return;
    if (codes.isEmpty())
        settings.remove(name);
    else
        settings.setValue(name, codes);
    settings.sync();
}
