#ifndef SAMEFILE_POSIX_H
#define SAMEFILE_POSIX_H

#include <sys/stat.h>

// Whether two looks at files found one and the same: what the system knows a file by, its
// device and inode, not the names that led there.
inline bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

#endif // SAMEFILE_POSIX_H
