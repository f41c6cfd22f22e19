#ifndef PROGRAMSTART_H
#define PROGRAMSTART_H

#include <QStringList>

// What the program takes from the system, and sets up with it, as it starts; one source for
// each system (programstart_posix.cpp, programstart_win.cpp).

// Makes a write past a limit on file sizes fail, to be reported as SizeLimit, rather than end
// the program (POSIX systems send a signal that does).
void reportFileSizeLimitAsError();

// The program's arguments as they were given, the program's name first: on Windows the wide
// command line split by the system's rules, which main()'s arguments in the ANSI code page
// would not keep whole. *allText is false where an argument after the program's name is not
// text in the system's encoding (on Linux, bytes that are not UTF-8), which the list could not
// hold unchanged.
QStringList programArguments(int argc, char *argv[], bool *allText);

#endif // PROGRAMSTART_H
