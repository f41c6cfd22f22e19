#ifndef INSTALLATIONSETTINGS_H
#define INSTALLATIONSETTINGS_H

#include <QString>
#include <QStringList>

// Where the game's installer records the emulator's folder ("DOSBOXFOLDER") and the game's
// folder ("PATH").
extern const QString installationSettingsPath;

// The game's first emulator configuration file, which the launcher only passes on.
extern const QString gameConfigFileName;

// The two folders as the installer recorded them, or which of them is not recorded: a value
// that is missing, holds "nie ma" in any case, is not one text, or holds a zero character.
struct Installation
{
    enum class Missing
    {
        Nothing,
        DosboxFolder,
        GamePath
    };

    Missing missing = Missing::Nothing;
    QString dosboxFolder;
    QString gamePath;
};

Installation readInstallation();

// The emulator and its arguments, joined with backslashes as on Windows whatever the platform:
// the installer's values are used exactly as recorded.
QString dosboxProgram(const QString &dosboxFolder);
QStringList dosboxArguments(const QString &gamePath);

#endif // INSTALLATIONSETTINGS_H
