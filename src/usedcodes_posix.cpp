#include "usedcodes.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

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

// Whether the name leads to nothing yet, or to a settings file of the launcher's size: a FIFO,
// a folder or a huge file is left alone, so that QSettings never opens anything that could make
// it wait, or that it would read whole.
bool holdsNothingElse(const QString &path)
{
    struct stat status;
    if (stat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(status.st_mode) && status.st_size <= maxFileSize;
}

} // namespace

// Read and written under the one name, so that a read after a write in the same process sees what
// was written: QSettings keeps each file it has read, and reads it again only when its size or
// time has changed, which two writes within one tick of the file system's clock may not show.
QVariant readUsedCodesSetting()
{
    const QString path = settingsPath();
    if (!holdsNothingElse(path))
        return QVariant();
    return QSettings(path, QSettings::IniFormat).value(name);
}

void writeUsedCodesSetting(const QStringList &codes)
{
    const QString path = settingsPath();
    if (!holdsNothingElse(path))
        return;
    QSettings settings(path, QSettings::IniFormat);
    if (codes.isEmpty())
        settings.remove(name);
    else
        settings.setValue(name, codes);
}
