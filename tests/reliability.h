#ifndef RELIABILITY_H
#define RELIABILITY_H

#include "fileplace.h"
#include "levelcodefile.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

// Shared by the store's reliability suites: the tables (tst_reliability) and the kill and
// concurrency loops (tst_reliability_loops).
namespace Reliability {

// The sizes of the level-code files here, in lines: a real one's, and a little less than the
// largest a level-code file may be (1 MiB).
constexpr int realLines = 120;
constexpr int largeLines = 45000;

// A file that is already simplified, with its level-code line "zelkor 12", of exactly size
// bytes, so that a longer code makes it grow by a known number of bytes.
inline QByteArray simplifiedFileOfSize(int size)
{
    const QByteArray head("[autoexec]\nzelkor 12\nrem ");
    return head + QByteArray(size - head.size() - 1, 'x') + '\n';
}

// A game folder with the level-code file holding content, which anybody may write; where the
// file is to be written in place, only root may add files to the folder, and the tool has to
// run as a player.
inline QString gameFolder(const QTemporaryDir &root, const QByteArray &content, bool inPlace)
{
    const QString folder = TestSupport::openFolder(root);
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    if (!FilePlace::file(file, content))
        return QString();
    // The player's own file, which the player's new file can stand in for.
    if (!inPlace && geteuid() == 0 && !FilePlace::ownedByPlayer(file))
        return QString();
    if (inPlace && !FilePlace::folderTakesNoFile(folder))
        return QString();
    return folder;
}

// A small NTFS file system (ntfs-3g, through FUSE) mounted at a folder while it lives, with the
// owners and permissions that are set on it kept: a file system without unnamed files, where
// games copied from Windows often sit on Linux.
class NtfsImage
{
public:
    explicit NtfsImage(const QString &root)
        : image(root + QLatin1String("/ntfs.img"))
        , mountPoint(root + QLatin1String("/ntfs"))
    {
        const QString mkntfs = QStandardPaths::findExecutable(QStringLiteral("mkntfs"),
            { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
        const QString ntfs3g = QStandardPaths::findExecutable(
            QStringLiteral("ntfs-3g"), { QStringLiteral("/usr/bin"), QStringLiteral("/bin") });
        if (mkntfs.isEmpty() || ntfs3g.isEmpty()) {
            why = QStringLiteral("ntfs-3g is not installed");
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(32 * 1024 * 1024)
            || !QDir().mkdir(mountPoint)) {
            why = QStringLiteral("cannot make the image");
            return;
        }
        file.close();
        QProcess make;
        make.start(mkntfs, { QStringLiteral("-F"), QStringLiteral("-Q"), image });
        QProcess mount;
        if (make.waitForFinished(60000) && make.exitCode() == 0) {
            mount.start(
                ntfs3g, { QStringLiteral("-o"), QStringLiteral("permissions"), image, mountPoint });
            mounted = mount.waitForFinished(60000) && mount.exitCode() == 0;
        }
        if (!mounted)
            why = QStringLiteral("cannot mount an NTFS image: ")
                + QString::fromLocal8Bit(
                    make.readAllStandardError() + mount.readAllStandardError());
    }
    ~NtfsImage()
    {
        if (mounted)
            umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    NtfsImage(const NtfsImage &) = delete;
    NtfsImage &operator=(const NtfsImage &) = delete;

    QString image;
    QString mountPoint;
    bool mounted = false;
    QString why;
};

} // namespace Reliability

#endif // RELIABILITY_H
