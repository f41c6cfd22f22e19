#ifndef WRITEWAY_H
#define WRITEWAY_H

#include "storeerror.h"

// What decides how a file takes new content, gathered by each system's calls (fileaccess.h)
// before anything is written. The defaults are those of an ordinary file in a game folder its
// player may change.
struct WriteFacts
{
    // A new file can be made in the file's folder and take the file's name there.
    bool folderTakesNewFile = true;
    // A file system is mounted on the file itself (a bind mount), which keeps its name.
    bool mountedOnFile = false;
    // The file has more names than one (hard links).
    bool otherNames = false;
    // A new file made by this process could be given the file's owner and group.
    bool ownerCanBeGiven = true;
    // Windows: the file has streams besides its data, or is compressed, encrypted or sparse,
    // none of which a new file can simply be given.
    bool keepsMoreThanData = false;
    // Windows under Wine: the file's Unix mode, which no Windows call carries to a new file.
    bool unixModeAside = false;
    // Found only once a new file is made: the system refused it part of what the old one has
    // (an attribute, a flag, an access list), and it was removed again.
    bool newFileRefused = false;
};

// How the file takes new content: a complete new file takes its place, as Qt's own safe save
// does; the file itself is overwritten; or it is not written at all, for reason.
enum class WriteWay
{
    Replace,
    InPlace,
    Refuse
};

struct WriteChoice
{
    WriteWay way = WriteWay::Replace;
    StoreError reason = StoreError::None; // Refuse only
};

// The way for a file with these facts, decided before anything is written: replaced wherever a
// new file can take its place with everything the player sees of it; else written in place, but
// for a file with other names, which would all change. Only newFileRefused is learnt later, from
// the new file itself, which is then removed: the way is decided again with it, before the old
// file is touched.
WriteChoice chooseWriteWay(const WriteFacts &facts);

#endif // WRITEWAY_H
