#include "pathtext.h"

#include <QDir>
#include <QFileInfo>

QString quotedPath(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

QString quotedFullPath(const QString &path)
{
    return quotedPath(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
}
