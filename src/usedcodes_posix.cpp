#include "usedcodes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

// Where QSettings keeps the player's settings for the organisation and the application on Linux
// and other Unix systems.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Pellucor/VorriskLauncher.conf");
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What stands in the list's place: nothing yet, the list (read whole), or anything else, which
// is left as it is.
struct ListFile
{
    enum class State
    {
        Missing,
        List,
        Other
    };
    State state = State::Other;
    QByteArray bytes;
    struct stat status = {};
};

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

// Reads the list's place, following links, without waiting: only a regular file of the
// launcher's size is opened, and what was opened is looked at again, in case something else
// took the name meanwhile.
ListFile readListFile(const QString &path)
{
    ListFile list;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat named;
    if (lstat(encoded.constData(), &named) != 0) {
        if (errno == ENOENT)
            list.state = ListFile::State::Missing;
        return list;
    }
    if (stat(encoded.constData(), &named) != 0 || !S_ISREG(named.st_mode)
        || named.st_size > maxFileSize) {
        return list;
    }
    const int fd = open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return list;
    QFile file;
    if (fstat(fd, &list.status) != 0 || !S_ISREG(list.status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return list;
    }
    list.bytes = file.read(maxFileSize + 1);
    if (file.error() == QFileDevice::NoError && list.bytes.size() <= maxFileSize
        && readsAsList(list.bytes)) {
        list.state = ListFile::State::List;
    }
    return list;
}

// The list's value, as QSettings reads its bytes: from a copy in a folder of the launcher's
// own, so that QSettings opens nothing in the player's folder.
QVariant valueOf(const QByteArray &bytes)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("list.conf"));
    QFile file(copy);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QVariant();
    file.close();
    return QSettings(copy, QSettings::IniFormat).value(name);
}

// The bytes QSettings writes for the list, made in a folder of the launcher's own, where its
// lock is of no concern to anybody.
bool bytesFor(const QStringList &codes, QByteArray *bytes)
{
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString made = folder.filePath(QStringLiteral("list.conf"));
    {
        QSettings settings(made, QSettings::IniFormat);
        if (codes.isEmpty())
            settings.remove(name);
        else
            settings.setValue(name, codes);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    QFile file(made);
    *bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return true;
}

// The lock beside the list that every launcher takes to change it, where QSettings keeps its
// own: a regular file of that name, locked (flock), removed again once the change is made.
// None is taken where anything else has the name (a folder, a FIFO, a link), or where another
// launcher holds it longer than the wait.
class ListLock
{
public:
    explicit ListLock(const QString &path)
        : name(QFile::encodeName(path + QLatin1String(".lock")))
    {
        QElapsedTimer waited;
        waited.start();
        while (!take()) {
            if (!heldByAnother || waited.elapsed() >= lockWaitMilliseconds)
                return;
            QThread::msleep(20);
        }
    }
    ~ListLock()
    {
        if (fd < 0)
            return;
        struct stat named;
        if (stat(name.constData(), &named) == 0 && sameFile(named, taken))
            unlink(name.constData());
        close(fd);
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;

    bool isHeld() const { return fd >= 0; }

private:
    // One try; heldByAnother tells whether another try may succeed.
    bool take()
    {
        heldByAnother = false;
        struct stat named;
        if (lstat(name.constData(), &named) == 0 && !S_ISREG(named.st_mode))
            return false;
        fd = open(name.constData(),
            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        if (fstat(fd, &taken) == 0 && S_ISREG(taken.st_mode)) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // The launcher before may have removed the name just now: the lock counts only
                // on the file that the name still leads to.
                if (stat(name.constData(), &named) == 0 && sameFile(named, taken))
                    return true;
                heldByAnother = true;
            } else {
                heldByAnother = errno == EWOULDBLOCK;
            }
        }
        close(fd);
        fd = -1;
        return false;
    }

    QByteArray name;
    int fd = -1;
    struct stat taken = {};
    bool heldByAnother = false;
};

// Whether the list's place holds what it held when it was read: the same file, or still
// nothing. Something else that took its place meanwhile is left as it is.
bool stillAsRead(const QString &path, const ListFile &list)
{
    struct stat status;
    const QByteArray encoded = QFile::encodeName(path);
    if (list.state == ListFile::State::Missing)
        return lstat(encoded.constData(), &status) != 0 && errno == ENOENT;
    return stat(encoded.constData(), &status) == 0 && S_ISREG(status.st_mode)
        && sameFile(status, list.status);
}

} // namespace

QVariant readUsedCodesSetting()
{
    const ListFile list = readListFile(settingsPath());
    return list.state == ListFile::State::List ? valueOf(list.bytes) : QVariant();
}

void changeUsedCodesSetting(const std::function<QStringList(const QVariant &stored)> &change)
{
    const QString path = settingsPath();
    // The folder is made as QSettings would make it, for the lock to be made in.
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    const ListLock lock(path);
    if (!lock.isHeld())
        return;
    const ListFile list = readListFile(path);
    if (list.state == ListFile::State::Other)
        return;
    QByteArray bytes;
    if (!bytesFor(change(list.state == ListFile::State::List ? valueOf(list.bytes) : QVariant()),
            &bytes)) {
        return;
    }
    // Through a link, the list it leads to is written, and the link stays.
    const QString target
        = list.state == ListFile::State::List ? QFileInfo(path).canonicalFilePath() : path;
    QSaveFile file(target);
    if (target.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
        || !stillAsRead(target, list)) {
        file.cancelWriting();
        return;
    }
    file.commit();
}
