#ifndef LINKRULE_H
#define LINKRULE_H

// Which files a name leads to.
enum class LinkRule
{
    // The file, or the one a chain of links leads to, but for a link that another account may
    // have put in a shared folder.
    FollowSafeLinks,
    // Only a file that is in the folder under that name and has no other: no link or junction
    // in its place is followed, and no file with other names (hard links) is taken. For a
    // process that may have more rights than whoever could change the folder meanwhile.
    FileItself
};

#endif // LINKRULE_H
