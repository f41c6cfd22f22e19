#ifndef STOREREASONS_H
#define STOREREASONS_H

#include <QString>

// Why a level-code file is not read, or does not take the code just given: what the file system
// answers, and what the launcher itself finds.
enum class StoreError
{
    None,
    NotFound,
    NotRegular, // a folder, a FIFO, a device, or a link to one of these or to nothing
    UnsafeLink, // a link another account may have put there, in a folder others may write to
    Link, // a link or junction in the file's place, where only the file itself is taken
    OtherNames, // a file with more than one name, where only the file itself is taken
    CannotHoldCode, // the file's text encoding has no place for a character of the code
    TooLarge,
    PermissionDenied,
    ReadOnly, // a read-only file system or disk, or a file marked read-only
    NoRoom, // a full disk or a quota
    SizeLimit, // a limit on the size of the files this program may write
    InUse, // another program holds the file's lock
    KeptChanging, // the file was replaced or changed again and again while it was being opened
    Abandoned, // the wait for a lock was ended: the player closed the window
    Other // the last: storeReasonOf() walks the reasons up to it
};

// One row for each reason: the store mode's exit status (documented for scripts: each keeps its
// number), the player's words, and a short name for tools. StoreError::None stands for a file
// without a level-code line.
struct StoreReason
{
    int exitStatus;
    const char *name;
    QString words;
};

StoreReason storeReason(StoreError error);

// The reason that has the exit status; StoreError::Other for a status that none has.
StoreError storeReasonOf(int exitStatus);

#endif // STOREREASONS_H
