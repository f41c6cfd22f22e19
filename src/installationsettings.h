#ifndef INSTALLATIONSETTINGS_H
#define INSTALLATIONSETTINGS_H

#include <memory>

class QSettings;
class QString;

// Where the game's installer records the emulator's folder ("DOSBOXFOLDER") and the game's
// folder ("PATH").
extern const QString installationSettingsPath;

std::unique_ptr<QSettings> openInstallationSettings();

#endif // INSTALLATIONSETTINGS_H
