/*
 * Prepares paths for display: in quotes, on one line, or broken to fit a width. pathLines() takes
 * the line that quotedPath() builds, cuts it after its separators and fills each line with as many
 * pieces as fit. The caller supplies the measuring, so no font is needed here.
 */
#include "pathtext.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

QString quotedPath(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

QString quotedFullPath(const QString &path)
{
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

QStringList pathLines(
    const QString &line, int width, const std::function<int(const QString &)> &advance)
{
    // Each piece ends after a separator, the last one with the line.
    QStringList pieces;
    int from = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\') || line.at(i) == QLatin1Char('/')) {
            pieces << line.mid(from, i + 1 - from);
            from = i + 1;
        }
    }
    if (from < line.size())
        pieces << line.mid(from);

    QStringList lines;
    QString current;
    for (const QString &piece : pieces) {
        if (current.isEmpty() || advance(current + piece) > width) {
            if (!current.isEmpty())
                lines << current;
            current = piece;
        } else {
            current += piece;
        }
        // A name wider than a line: as many of its characters as fit, one at least, and never
        // a character's parts apart.
        while (!current.isEmpty() && advance(current) > width) {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, current);
            // The first character is taken even where it alone is too wide, so each pass shortens
            // current and the loop ends. What remains stays in current, where the next piece may
            // join it.
            int fits = characters.toNextBoundary();
            for (int next = characters.toNextBoundary(); next > 0 && next < current.size();
                 next = characters.toNextBoundary()) {
                if (advance(current.left(next)) > width)
                    break;
                fits = next;
            }
            lines << current.left(fits);
            current = current.mid(fits);
        }
    }
    // An empty line still gives one line, an empty one.
    if (!current.isEmpty() || lines.isEmpty())
        lines << current;
    return lines;
}
