#include "installationsettings.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An installer's settings file holds two folders; one far larger is no settings file.
constexpr qint64 maxSettingsFileSize = 1024 * 1024;

// The files QSettings reads for the organisation and application on Linux and other Unix systems
// (macOS keeps property lists instead, which this does not look at): the player's, then the
// system's, each for the application, then for the organisation.
QStringList settingsFiles(const QString &organization, const QString &application)
{
    QStringList folders { QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) };
    folders += QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"))
                   .split(QLatin1Char(':'), Qt::SkipEmptyParts);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders += QLibraryInfo::path(QLibraryInfo::SettingsPath);
#else
    folders += QLibraryInfo::location(QLibraryInfo::SettingsPath);
#endif
    QStringList files;
    for (const QString &folder : folders) {
        for (const QString &name :
            { organization + QLatin1Char('/') + application, organization }) {
            files << folder + QLatin1Char('/') + name + QLatin1String(".conf");
        }
    }
    return files;
}

// A settings file opened so that nothing there can hold up the start: without waiting (a FIFO
// put in its place at any moment opens at once), and kept only where what was opened is a
// regular file of a settings file's size. QSettings reads it through the open file's own name in
// /proc, which leads to that very file whatever the name leads to by then. -1 where there is
// none or it cannot be read (*blocking stays false), or where something else stands under the
// name (*blocking), which may hide the system's settings: then none are read.
int openSettingsFile(const QString &path, bool *blocking)
{
    *blocking = false;
    const int fd
        = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *blocking = errno != ENOENT && errno != ENOTDIR && errno != EACCES;
        return -1;
    }
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || status.st_size > maxSettingsFileSize) {
        close(fd);
        *blocking = true;
        return -1;
    }
    return fd;
}

} // namespace

// Without a registry the same organisation and application names select the player's settings
// file, then the system-wide one: the first file that has a name gives its value. Only a value
// that QSettings reads as one text counts: a list or a number would make some other folder of
// it.
QHash<QString, QString> recordedTexts(const QString &path, const QStringList &names)
{
    QHash<QString, QString> texts;
    const QString organization = path.section(QLatin1Char('\\'), -2, -2);
    const QString application = path.section(QLatin1Char('\\'), -1);
    QSet<QString> found;
    for (const QString &file : settingsFiles(organization, application)) {
        bool blocking = false;
        const int fd = openSettingsFile(file, &blocking);
        if (blocking)
            return {};
        if (fd < 0)
            continue;
        {
            const QSettings settings(
                QStringLiteral("/proc/self/fd/%1").arg(fd), QSettings::IniFormat);
            for (const QString &name : names) {
                if (found.contains(name) || !settings.contains(name))
                    continue;
                found.insert(name);
                const QVariant value = settings.value(name);
                if (value.userType() == QMetaType::QString)
                    texts.insert(name, value.toString());
            }
        }
        close(fd);
    }
    return texts;
}
