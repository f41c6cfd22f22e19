#ifndef DOSBOX_H
#define DOSBOX_H

#include "virtualstore.h"

#include <QString>
#include <QStringList>

struct Installation;

// The emulator as the installation has it: where it is, the command line it is given, the checks
// before it starts, and the start. The command line's paths are joined with backslashes as on
// Windows whatever the system: the installer's values are used exactly as recorded.

// The game's first emulator configuration file, which the launcher only passes on.
extern const QString gameConfigFileName;

QString dosboxProgram(const QString &dosboxFolder);
QStringList dosboxArguments(const QString &gameFolder);

// The folder whose level-code file DOSBox is given, as the launcher reaches it from the folder it
// runs in: the recorded game folder, where relative taken from the emulator's folder (DOSBox
// starts there and so reads it from there; from the launcher's own folder where no emulator
// folder is recorded); the launcher's own folder (".") where no game folder is recorded. An
// absolute path wherever a game folder is recorded, so that it still holds once the launcher has
// entered the emulator's folder.
QString gameFolderOf(const Installation &installation);

// Whether the installation's DOSBox reads the player's VirtualStore copies (virtualstore.h).
ReadsVirtualStore dosboxReadsVirtualStore(const Installation &installation);

// Why DOSBox cannot start for the installation, whose values are both recorded, as far as can be
// known before the click stores the code or asks anything: its folder and program, the game's
// folder and both configuration files as DOSBox will be given them, regular files. What the
// player is told; empty where it may start.
QString whyDosboxCannotStart(const Installation &installation);

// Makes the same checks again, enters the emulator's folder (QDir::setCurrent), as DOSBox starts
// there, and starts the very program there by its full path, detached, once the level-code file
// it is given is levelCodeFile (by its absolute path: the file that holds the code, or that the
// player was told the game starts with), the same file however each name leads to it. Empty
// where it started; else what the player is told.
QString startDosbox(const Installation &installation, const QString &levelCodeFile);

// Each system's own part (dosbox_posix.cpp, dosbox_win.cpp): the path by which a program that
// takes its command line in the ANSI code page (DOSBox on Windows) can open the file or folder at
// path: path itself where the code page holds all of it, or else its short (8.3) form. False
// where there is no such path.
bool pathForAnsiProgram(const QString &path, QString *usable);

#endif // DOSBOX_H
