#ifndef ERRORLINE_H
#define ERRORLINE_H

class QString;

// Writes text, one line, and a line end to standard error, keeping every letter: on a Windows
// console through the console's own wide-character call (the ANSI code page would replace what
// it lacks with look-alikes, naming another folder); anywhere else, a file or a pipe, and on
// other systems, as UTF-8. One source for each system (errorline_posix.cpp, errorline_win.cpp).
void writeErrorLine(const QString &text);

#endif // ERRORLINE_H
