#include "programstart.h"

#include <QByteArray>

#include <csignal>

void reportFileSizeLimitAsError()
{
    signal(SIGXFSZ, SIG_IGN);
}

QStringList programArguments(int argc, char *argv[], bool *allText)
{
    QStringList arguments;
    *allText = true;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
        // The program's own name is not used.
        *allText = *allText && (i == 0 || arguments.last().toLocal8Bit() == QByteArray(argv[i]));
    }
    return arguments;
}
