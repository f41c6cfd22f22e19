#ifndef FILEPLACE_H
#define FILEPLACE_H

#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#ifdef Q_OS_WIN
#    include <windows.h>
#else
#    include <sys/stat.h>
#    include <unistd.h>
#endif

// What stands in the level-code file's place, and around it, in a test, and how it is laid
// out: one vocabulary for the suites that store codes, each of which keeps its own rows. Each
// call is false where the layout could not be made.
namespace FilePlace {

// The player's account where the tests run as root (nobody, as setpriv and AsPlayer take it),
// and another account that is neither the player nor root.
constexpr uint playerId = 65534;
constexpr uint otherAccountId = 65533;

constexpr QFile::Permissions readOnlyForAll = QFile::Permissions(0x4444);
constexpr QFile::Permissions readWriteForAll = QFile::Permissions(0x6666);
// A folder that only its owner, root, may add files to.
constexpr QFile::Permissions ownerAddsFiles = QFile::Permissions(0x7755);

// A regular file holding content.
inline bool file(const QString &path, const QByteArray &content,
    QFile::Permissions permissions = readWriteForAll)
{
    return TestSupport::writeBytes(path, content) && QFile::setPermissions(path, permissions);
}

// A symbolic link at path to target, as given (relative to the link's folder, or absolute).
inline bool link(const QString &path, const QString &target)
{
    return QFile::link(target, path);
}

// A second name of file at otherName, as `ln` makes a backup beside it.
inline bool secondName(const QString &file, const QString &otherName)
{
#ifdef Q_OS_WIN
    return CreateHardLinkW(
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(otherName).utf16()),
        reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(file).utf16()), nullptr);
#else
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(otherName).constData())
        == 0;
#endif
}

// A snapshot of file's folder in snapshotFolder, as `cp -al` (and rsnapshot) makes it: the same
// file under its own name in another folder. The snapshot's name of the file.
inline QString snapshot(const QString &file, const QString &snapshotFolder)
{
    const QString name = QDir(snapshotFolder).filePath(QFileInfo(file).fileName());
    if (!QDir().mkpath(snapshotFolder))
        return QString();
#ifdef Q_OS_WIN
    return secondName(file, name) ? name : QString();
#else
    return QProcess::execute(QStringLiteral("cp"), { QStringLiteral("-al"), file, snapshotFolder })
            == 0
        ? name
        : QString();
#endif
}

// Another program, the level-code tool, holds the file in folder locked (or, with "lease",
// leased) until holder is killed, for a minute at most; what it first said: "locked"
// ("leased"), with its line end, once it holds the file so, else why it does not.
inline QByteArray holdFile(
    QProcess *holder, const QString &folder, const QString &hold = QStringLiteral("lock"))
{
    QString skipped;
    QByteArray error;
    QStringList command = TestSupport::levelCodeToolCommand(
        { hold, QStringLiteral("60") }, TestSupport::RunAs::Caller, {}, &skipped, &error);
    if (command.isEmpty())
        return error;
    holder->setWorkingDirectory(folder);
    holder->start(command.takeFirst(), command);
    if (!holder->waitForReadyRead(20000))
        return "the level-code tool said nothing: " + holder->readAllStandardError();
    return holder->readAllStandardOutput();
}

#ifndef Q_OS_WIN
inline bool fifo(const QString &path)
{
    return mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
}

// path (itself, not what a link there leads to) owned by the account and group.
inline bool ownedBy(const QString &path, uint owner, uint group)
{
    return lchown(QFile::encodeName(path).constData(), owner, group) == 0;
}

inline bool ownedByPlayer(const QString &path)
{
    return ownedBy(path, playerId, playerId);
}

// Only the folder's owner (root, where the player's steps are tested) may add a file to it;
// the files in it may still be written.
inline bool folderTakesNoFile(const QString &folder)
{
    return QFile::setPermissions(folder, ownerAddsFiles);
}

// While it lives, the test itself acts as the player (where it runs as root), so that
// permissions apply to what the code under test does in process. A step in a process of its
// own runs as the player by TestSupport::RunAs::Unprivileged instead.
class AsPlayer
{
public:
    AsPlayer()
    {
        if (geteuid() == 0)
            active = setegid(playerId) == 0 && seteuid(playerId) == 0;
    }
    ~AsPlayer()
    {
        if (active && (seteuid(0) != 0 || setegid(0) != 0))
            qFatal("cannot return to root");
    }
    AsPlayer(const AsPlayer &) = delete;
    AsPlayer &operator=(const AsPlayer &) = delete;

private:
    bool active = false;
};
#endif

} // namespace FilePlace

#endif // FILEPLACE_H
