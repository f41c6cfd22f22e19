#ifndef PATHTEXT_H
#define PATHTEXT_H

#include <QString>

// A file or folder as the player is shown it: in quotes, so that blanks at its ends can be seen,
// with the system's own separators.
QString quotedPath(const QString &path);

// The same, by its full path.
QString quotedFullPath(const QString &path);

// A file or folder on one line of text, with the system's own separators: each control
// character and line or paragraph separator in its name is written as \uXXXX (its code in hex),
// so that a name with a line break does not end the line early.
QString pathOnOneLine(const QString &path);

#endif // PATHTEXT_H
