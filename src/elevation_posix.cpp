/*
 * Stubs that neither detect elevation nor start a process.
 */
#include "elevation.h"

bool runsElevated()
{
    return false;
}

bool elevationCanHelp()
{
    return false;
}

AdministratorRun runAsAdministrator(const QStringList &)
{
    AdministratorRun run;
    // The outcome stays NotStarted, its default.
    run.why = AdministratorRun::tr("Not offered on this system.");
    return run;
}
