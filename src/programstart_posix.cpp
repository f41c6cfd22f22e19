/*
 * Turns the raw arguments into text one by one, noting whether any lost something on the way, and
 * has an oversized write fail with EFBIG.
 */
#include "programstart.h"

#include "textencoding.h"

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
        bool text = false;
        arguments << decodeExactly(QByteArray(argv[i]), TextEncoding::System, &text);
        // The program's own name is not used.
        *allText = *allText && (i == 0 || text);
    }
    return arguments;
}
