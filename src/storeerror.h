#ifndef STOREERROR_H
#define STOREERROR_H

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
    // a file with more than one name that can only be overwritten, which would change every name:
    // because its folder takes no new file
    OtherNamesInPlace,
    // the same, because a new file could not keep what the file has (its owner or group, an
    // attribute, its streams, a mount on it)
    OtherNamesNotReplaceable,
    CannotHoldCode, // the file's text encoding has no place for a character of the code
    TooLarge,
    PermissionDenied,
    ReadOnly, // a read-only file system or disk, or a file marked read-only
    NoRoom, // a full disk or a quota
    SizeLimit, // a limit on the size of the files this program may write
    InUse, // another program holds the file's lock
    KeptChanging, // the file was replaced or changed again and again while it was being opened
    Abandoned, // the wait for a lock was ended: the player closed the window
    NoLevelCodeLine, // the file has no line to hold the code, and is left as it was
    Other, // any other failure
    // Not a reason: how many there are, for walking them all (storeReasonOf(), the tests). It
    // stays the last.
    Count
};

#endif // STOREERROR_H
