#ifndef USEDCODES_H
#define USEDCODES_H

#include <QStringList>
#include <QVariant>

#include <functional>

// The codes that reached the game's file from the window, most recent first: the one thing the
// launcher keeps of its own. They are the player's, kept in the player's settings, never in the
// installation's: on Windows under HKEY_CURRENT_USER\Software\Pellucor\VorriskLauncher, elsewhere
// in $XDG_CONFIG_HOME/Pellucor/VorriskLauncher.conf. Settings that cannot be read or written are
// an empty list, never an error: the list never stands in the game's way.
class UsedCodes
{
public:
    // At most this many codes are kept, each of at most maxLength characters; a longer code is
    // not kept at all.
    static constexpr int maxCount = 50;
    static constexpr int maxLength = 256;

    static QStringList read();
    // Puts code first, once.
    static void remember(const QString &code);
    static void forget();
};

// Each system's own part (usedcodes_posix.cpp, usedcodes_win.cpp), under the name "UsedCodes":
// the value as the player's settings hold it (invalid where there is none, where it cannot be
// read without waiting, or where something other than the list stands in its place); and a
// change of it, made under a lock that every launcher takes for it, so that two launchers take
// turns: change is given the value as it is once the lock is held, and gives the list to write
// (an empty list removes it). Where the lock cannot be had within a second, or something other
// than the list stands in its place, nothing is written.
QVariant readUsedCodesSetting();
void changeUsedCodesSetting(const std::function<QStringList(const QVariant &stored)> &change);

#endif // USEDCODES_H
