#ifndef ELEVATION_H
#define ELEVATION_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Running this program again with an administrator's rights (Windows' consent prompt), to store
// what the player may not; one source for each system (elevation_win.cpp, and
// elevation_posix.cpp, where it is never offered).

struct AdministratorRun
{
    enum class Outcome
    {
        Finished, // exitStatus tells how it went
        Declined, // the player said no at the prompt
        TooLong, // the arguments do not fit on a command line
        NotStarted // why tells why
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = -1;
    QString why;

    Q_DECLARE_TR_FUNCTIONS(AdministratorRun)
};

// Whether this process runs with an administrator's rights already (Windows' elevated token).
bool runsElevated();

// Whether an administrator's rights could be asked for and would add to this process's: on
// Windows where it does not run elevated already; never on other systems.
bool elevationCanHelp();

// Runs this program with arguments and waits for it to end, serving the application's events
// meanwhile so that its windows stay painted; the window that asked takes no input meanwhile by
// being disabled.
AdministratorRun runAsAdministrator(const QStringList &arguments);

#ifdef Q_OS_WIN
// A command line that Windows' CommandLineToArgvW splits into arguments again, unchanged.
QString windowsCommandLine(const QStringList &arguments);
#endif

#endif // ELEVATION_H
