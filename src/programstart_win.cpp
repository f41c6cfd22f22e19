#include "programstart.h"

#include <windows.h>

#include <shellapi.h>

// Windows reports a write past a limit as the write's failure.
void reportFileSizeLimitAsError() { }

QStringList programArguments(int, char *[], bool *allText)
{
    *allText = true;
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    QStringList arguments;
    for (int i = 0; split && i < count; ++i)
        arguments << QString::fromWCharArray(split[i]);
    LocalFree(split);
    return arguments;
}
