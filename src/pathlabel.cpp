/*
 * Splits its text into lines itself and paints them one below another. linesFor() does the
 * splitting for a given width: the size hints count its lines to ask for height, and paintEvent()
 * draws those for the label's actual width. No lines are kept, so each hint and each paint works
 * from the current text and font.
 */
#include "pathlabel.h"

#include "pathtext.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

PathLabel::PathLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    // Its height follows its width, as a wrapped label's does.
    setWordWrap(true);
}

void PathLabel::setTextWidth(int width)
{
    textWidth = width;
    // The size hints depend on textWidth, so the layout has to be told to ask for them again.
    updateGeometry();
}

QStringList PathLabel::linesFor(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const auto advance
        = [&metrics](const QString &part) { return metrics.horizontalAdvance(part); };
    QStringList lines;
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        // The opening quote mark that quotedPath() puts first is what tells a path from other
        // text.
        if (paragraph.startsWith(QChar(0x201C))) {
            lines << pathLines(paragraph, width, advance);
            continue;
        }
        // An empty line stands as one too.
        QTextLayout layout(paragraph, font());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // The width must be set before the length is read, since it decides how many characters
        // the line takes.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

QStringList PathLabel::shownLines() const
{
    return linesFor(contentsRect().width());
}

int PathLabel::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return linesFor(width - margins.left() - margins.right()).size() * fontMetrics().height()
        + margins.top() + margins.bottom();
}

QSize PathLabel::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = textWidth + margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

QSize PathLabel::sizeHint() const
{
    return minimumSizeHint();
}

void PathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QStringList lines = shownLines();
    const int lineHeight = fontMetrics().height();
    // Within its row, as the box places its own label.
    QRect line(area.left(), area.top(), area.width(), lineHeight);
    // With 3 lines of 16 pixels in an area 20 high the offset would be -14; qMax() makes it 0, so
    // the first line stays in view.
    if (alignment() & Qt::AlignVCenter)
        line.moveTop(area.top() + qMax(0, (area.height() - int(lines.size()) * lineHeight) / 2));
    for (const QString &text : lines) {
        style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignVCenter, palette(),
            isEnabled(), text, foregroundRole());
        line.translate(0, lineHeight);
    }
}
