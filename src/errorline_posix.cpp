/*
 * Writes text and line end in one call, by length, then flushes.
 */
#include "errorline.h"

#include <QString>

#include <cstdio>

void writeErrorLine(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}
