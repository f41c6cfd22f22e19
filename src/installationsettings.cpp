#include "installationsettings.h"

#include <QSettings>
#include <QString>

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

std::unique_ptr<QSettings> openInstallationSettings()
{
#ifdef Q_OS_WIN
    // The installer writes the key as a 32-bit program, so a 64-bit build must ask for the
    // 32-bit view of the registry to see it.
    return std::make_unique<QSettings>(installationSettingsPath, QSettings::Registry32Format);
#else
    // Without a registry the same organisation and application names select the player's
    // settings file, then the system-wide one.
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
        installationSettingsPath.section(QLatin1Char('\\'), -2, -2),
        installationSettingsPath.section(QLatin1Char('\\'), -1));
#endif
}
