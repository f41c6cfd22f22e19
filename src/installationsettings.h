#ifndef INSTALLATIONSETTINGS_H
#define INSTALLATIONSETTINGS_H

#include <QString>
#include <QStringList>

// Where the game's installer records the emulator's folder ("DOSBOXFOLDER") and the game's
// folder ("PATH").
extern const QString installationSettingsPath;

// The game's first emulator configuration file, which the launcher only passes on.
extern const QString gameConfigFileName;

// The two folders as the installer recorded them. A value counts as not recorded where it is
// missing, holds "nie ma" in any case, is not one text, or holds a zero character; missing
// names the first such value, DOSBOXFOLDER before PATH.
struct Installation
{
    enum class Missing
    {
        Nothing,
        DosboxFolder,
        GamePath
    };

    Missing missing = Missing::Nothing;
    bool hasDosboxFolder = false;
    bool hasGamePath = false;
    QString dosboxFolder;
    QString gamePath;
};

Installation readInstallation();

// The folder whose level-code file DOSBox is given, as the launcher reaches it from the folder it
// runs in: the recorded game folder, where relative taken from the emulator's folder (DOSBox
// starts there and so reads it from there); the launcher's own folder (".") where no game folder
// is recorded. An absolute path wherever a game folder is recorded, so that it still holds once
// the launcher has entered the emulator's folder.
QString levelCodeFolder(const Installation &installation);

// The emulator and its arguments, joined with backslashes as on Windows whatever the platform:
// the installer's values are used exactly as recorded.
QString dosboxProgram(const QString &dosboxFolder);
QStringList dosboxArguments(const QString &gamePath);

#endif // INSTALLATIONSETTINGS_H
