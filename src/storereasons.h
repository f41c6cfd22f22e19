#ifndef STOREREASONS_H
#define STOREREASONS_H

#include "platform.h"

#include <QString>

// Why a level-code file does not hold the code just given, one row for each reason: the store
// mode's exit status (documented for scripts: each keeps its number), the player's words, and a
// short name for tools. FileError::None stands for a file without a level-code line.
struct StoreReason
{
    int exitStatus;
    const char *name;
    QString words;
};

StoreReason storeReason(FileError error);

// The reason that has the exit status; FileError::Other for a status that none has.
FileError storeReasonOf(int exitStatus);

#endif // STOREREASONS_H
