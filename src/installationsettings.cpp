#include "installationsettings.h"

#include "levelcodefile.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

const QString gameConfigFileName = QStringLiteral("dosbox_zelkor.conf");

namespace {

const QString missingValue = QStringLiteral("nie ma");

// A value counts as recorded only as one text: the settings store may hold a list or a number
// under the name, which would make some other folder of it; and a zero character would end the
// program's path early.
bool readValue(const QSettings &settings, const QString &name, QString *value)
{
    const QVariant stored = settings.value(name, missingValue);
    if (stored.userType() != QMetaType::QString)
        return false;
    *value = stored.toString();
    return value->compare(missingValue, Qt::CaseInsensitive) != 0 && !value->contains(QChar(0));
}

#ifndef Q_OS_WIN
// An installer's settings file holds two folders; one far larger is no settings file.
constexpr qint64 maxSettingsFileSize = 1024 * 1024;

// The files QSettings reads for the organisation and application: the player's, then the
// system's. A FIFO among them would hold up the read for good, and a huge file would be read
// whole, so all must be regular files of a settings file's size, or missing.
bool settingsFilesAreRegular(const QString &organization, const QString &application)
{
    QStringList folders { QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) };
    folders += QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS"))
                   .split(QLatin1Char(':'), Qt::SkipEmptyParts);
#    if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    folders += QLibraryInfo::path(QLibraryInfo::SettingsPath);
#    else
    folders += QLibraryInfo::location(QLibraryInfo::SettingsPath);
#    endif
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
#endif

} // namespace

std::unique_ptr<QSettings> openInstallationSettings()
{
#ifdef Q_OS_WIN
    // The installer writes the key as a 32-bit program, so a 64-bit build must ask for the
    // 32-bit view of the registry to see it.
    return std::make_unique<QSettings>(installationSettingsPath, QSettings::Registry32Format);
#else
    // Without a registry the same organisation and application names select the player's
    // settings file, then the system-wide one.
    const QString organization = installationSettingsPath.section(QLatin1Char('\\'), -2, -2);
    const QString application = installationSettingsPath.section(QLatin1Char('\\'), -1);
    if (!settingsFilesAreRegular(organization, application))
        return nullptr;
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope, organization, application);
#endif
}

Installation readInstallation()
{
    Installation installation;
    const std::unique_ptr<QSettings> settings = openInstallationSettings();
    if (!settings
        || !readValue(*settings, QStringLiteral("DOSBOXFOLDER"), &installation.dosboxFolder)) {
        installation.missing = Installation::Missing::DosboxFolder;
    } else if (!readValue(*settings, QStringLiteral("PATH"), &installation.gamePath)) {
        installation.missing = Installation::Missing::GamePath;
    }
    return installation;
}

QString dosboxProgram(const QString &dosboxFolder)
{
    return dosboxFolder + QLatin1String("\\DOSBox.exe");
}

QStringList dosboxArguments(const QString &gamePath)
{
    return {
        QStringLiteral("-conf"),
        gamePath + QLatin1Char('\\') + gameConfigFileName,
        QStringLiteral("-conf"),
        gamePath + QLatin1Char('\\') + levelCodeFileName,
        QStringLiteral("-noconsole"),
        // The option and its command as two words, as DOSBox reads them.
        QStringLiteral("-c"),
        QStringLiteral("exit"),
    };
}
