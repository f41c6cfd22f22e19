#ifndef VIRTUALSTORE_H
#define VIRTUALSTORE_H

#include <QString>

// Windows' VirtualStore: the player's own copies of files in protected folders, which a program
// without a manifest (as a 32-bit DOSBox) wrote while virtualized, and reads instead of the files
// from then on. One source for each system (virtualstore_win.cpp, and virtualstore_posix.cpp,
// where there are none).

// Where the player's copies of the files in folder are. Empty where folder can have none (not on
// a drive; other systems); whether a copy is there is not checked.
QString virtualStoreFolder(const QString &folder);

// Whether Windows gives the program at path the player's copies in place of the files
// themselves: it does for a 32-bit program whose manifest asks for no execution level, started
// by a process that is not elevated. Unknown where the program cannot be examined, and on other
// systems, which keep no such copies.
enum class ReadsVirtualStore
{
    Unknown,
    Yes,
    No
};
ReadsVirtualStore readsVirtualStore(const QString &program);

#endif // VIRTUALSTORE_H
