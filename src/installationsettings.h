#ifndef INSTALLATIONSETTINGS_H
#define INSTALLATIONSETTINGS_H

#include <QHash>
#include <QString>
#include <QStringList>

// Where the game's installer records the emulator's folder ("DOSBOXFOLDER") and the game's
// folder ("PATH").
extern const QString installationSettingsPath;

// The two folders as the installer recorded them. A value counts as not recorded where it is
// missing or empty, holds "nie ma" in any case, is not one text, or holds a zero character;
// missing names the first such value, DOSBOXFOLDER before PATH. A relative emulator folder is
// made absolute from the folder the launcher runs in as it is read; the game's folder is kept
// as recorded, as DOSBox is given it (gameFolderOf() in dosbox.h takes it from the
// emulator's folder).
struct Installation
{
    enum class Missing
    {
        Nothing,
        DosboxFolder,
        GameFolder
    };

    Missing missing = Missing::Nothing;
    bool hasDosboxFolder = false;
    bool hasGameFolder = false;
    QString dosboxFolder;
    QString gameFolder;
};

Installation readInstallation();

// Each system's own part (installationsettings_posix.cpp, installationsettings_win.cpp): the texts
// recorded under names in the installer's settings at path, as the system keeps them (on Windows
// the registry key; elsewhere the settings files of the same organisation and application names,
// the player's, then the system's), read in one go. A name without a text, or whose text cannot
// be read without waiting, is not in the result.
QHash<QString, QString> recordedTexts(const QString &path, const QStringList &names);

#endif // INSTALLATIONSETTINGS_H
