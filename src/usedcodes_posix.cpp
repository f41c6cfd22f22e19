#include "usedcodes.h"

#include <QFile>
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

// Where QSettings keeps the player's settings for the organisation and the application on Linux
// and other Unix systems.
QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QLatin1String("/Pellucor/VorriskLauncher.conf");
}

// Whether what stands under the name, if anything, is a settings file of the launcher's size:
// a FIFO, a folder or a huge file is left alone.
bool isSettingsFile(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_size <= maxFileSize;
}

} // namespace

// Opened without waiting (a FIFO opens at once, and is then left alone), and read through the
// open file's own name in /proc, which leads to that very file whatever the name leads to by
// then.
QVariant readUsedCodesSetting()
{
    const int fd = open(QFile::encodeName(settingsPath()).constData(),
        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return QVariant();
    QVariant value;
    struct stat status;
    if (fstat(fd, &status) == 0 && isSettingsFile(status)) {
        const QSettings settings(QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
        value = settings.value(name);
    }
    close(fd);
    return value;
}

// QSettings writes a new file in the old one's place; what stands there is looked at first, so
// that it never opens anything but a settings file to merge with.
void writeUsedCodesSetting(const QStringList &codes)
{
    const QString path = settingsPath();
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) == 0 && !isSettingsFile(status))
        return;
    QSettings settings(path, QSettings::IniFormat);
    if (codes.isEmpty())
        settings.remove(name);
    else
        settings.setValue(name, codes);
}
