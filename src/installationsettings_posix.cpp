#include "installationsettings.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace {

// An installer's settings file holds two folders; one far larger is no settings file.
constexpr qint64 maxSettingsFileSize = 1024 * 1024;

// The files QSettings reads for the organisation and application on Linux and other Unix systems
// (macOS keeps property lists instead, which this does not look at): the player's, then the
// system's. A FIFO among them would hold up the read for good, and a huge file would be read
// whole, so all must be regular files of a settings file's size, or missing.
bool settingsFilesAreRegular(const QString &organization, const QString &application)
{
    QStringList folders { QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) };
    folders += QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"))
                   .split(QLatin1Char(':'), Qt::SkipEmptyParts);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders += QLibraryInfo::path(QLibraryInfo::SettingsPath);
#else
    folders += QLibraryInfo::location(QLibraryInfo::SettingsPath);
#endif
    for (const QString &folder : folders) {
        for (const QString &name :
            { organization + QLatin1Char('/') + application, organization }) {
            const QFileInfo file(folder + QLatin1Char('/') + name + QLatin1String(".conf"));
            if ((file.exists() || file.isSymLink())
                && (!file.isFile() || file.size() > maxSettingsFileSize)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Without a registry the same organisation and application names select the player's settings
// file, then the system-wide one. Only a value that QSettings reads as one text counts: a list or
// a number would make some other folder of it.
QHash<QString, QString> recordedTexts(const QString &path, const QStringList &names)
{
    QHash<QString, QString> texts;
    const QString organization = path.section(QLatin1Char('\\'), -2, -2);
    const QString application = path.section(QLatin1Char('\\'), -1);
    if (!settingsFilesAreRegular(organization, application))
        return texts;
    const QSettings settings(
        QSettings::NativeFormat, QSettings::UserScope, organization, application);
    for (const QString &name : names) {
        const QVariant value = settings.value(name);
        if (value.userType() == QMetaType::QString)
            texts.insert(name, value.toString());
    }
    return texts;
}
