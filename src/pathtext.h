#ifndef PATHTEXT_H
#define PATHTEXT_H

#include <QString>

// A file or folder as the player is shown it: in quotes, so that blanks at its ends can be seen,
// with the system's own separators.
QString quotedPath(const QString &path);

// The same, by its full path.
QString quotedFullPath(const QString &path);

#endif // PATHTEXT_H
