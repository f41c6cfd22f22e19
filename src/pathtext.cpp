/*
 * Turns paths into text for display, with native separators throughout; only pathOnOneLine()
 * escapes characters.
 */
#include "pathtext.h"

#include <QDir>
#include <QFileInfo>

QString quotedPath(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

QString quotedFullPath(const QString &path)
{
    // An empty path stays empty between the quotes, without going through QFileInfo.
    return quotedPath(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
}

QString pathOnOneLine(const QString &path)
{
    QString line;
    for (const QChar c : QDir::toNativeSeparators(path)) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph) {
            line += QLatin1String("\\u")
                + QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        } else {
            line += c;
        }
    }
    return line;
}
