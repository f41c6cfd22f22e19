#ifndef PATHTEXT_H
#define PATHTEXT_H

#include <QString>
#include <QStringList>

#include <functional>

// A file or folder as the player is shown it: in quotes, so that blanks at its ends can be seen,
// with the system's own separators.
QString quotedPath(const QString &path);

// The same, by its full path.
QString quotedFullPath(const QString &path);

// A file or folder on one line of text, with the system's own separators: each control
// character and line or paragraph separator in its name is written as \uXXXX (its code in hex),
// so that a name with a line break does not end the line early.
QString pathOnOneLine(const QString &path);

// A path's line, as quotedPath() gives it, broken into lines no wider than width, as advance
// measures a text: after a separator (\ or /), at the last one that fits, so that each folder's
// name stays whole where a line can hold it; a name wider than a line breaks where the line ends,
// between two characters. Nothing is added or left out: the lines, joined, are the path's line.
QStringList pathLines(
    const QString &line, int width, const std::function<int(const QString &)> &advance);

#endif // PATHTEXT_H
