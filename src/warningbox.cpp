#include "warningbox.h"

#include "pathlabel.h"

#include <QGridLayout>
#include <QLabel>
#include <QScreen>

WarningBox::WarningBox(const QString &title, const QString &text, QWidget *parent)
    : QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent)
{
    setTextFormat(Qt::PlainText);
    keepPathsWhole();
}

// A path stands on a line of its own in a box's text, opening with a quote mark (pathtext.h).
// QMessageBox wraps a long text at its blanks, which would part a path that has some ("Program
// Files") where the box could have held it whole: a spacer as wide as the longest path, up to
// three quarters of the screen, below the text in its column of the box's grid, widens the
// text's column. The box grows no wider than QMessageBox lets it (as wide as a screen of up to
// 1024 pixels; on a wider screen 480 pixels less, up to 1000): past that it would break lines
// anywhere and cut a column held wider. A path wider than the column is shown by a PathLabel,
// which breaks it after its separators, in the place of the box's own label.
void WarningBox::keepPathsWhole()
{
    auto *grid = qobject_cast<QGridLayout *>(layout());
    QLabel *label = nullptr;
    for (QLabel *candidate : findChildren<QLabel *>()) {
        if (candidate->text() == text())
            label = candidate;
    }
    const int index = grid && label ? grid->indexOf(label) : -1;
    if (index < 0)
        return;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString &line : text().split(QLatin1Char('\n'))) {
        if (line.startsWith(QChar(0x201C)))
            widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    if (widest == 0)
        return;
    const int screenWidth = screen()->availableGeometry().width();
    const int boxLimit = screenWidth <= 1024 ? screenWidth : qMin(screenWidth - 480, 1000);
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    const int wanted = qMin(widest, screenWidth * 3 / 4);
    auto *spacer = new QSpacerItem(wanted, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    grid->addItem(spacer, grid->rowCount(), column);

    // The box's narrowest with the text wrapped at its blanks, as QMessageBox measures it.
    const bool wrapped = label->wordWrap();
    label->setWordWrap(true);
    grid->invalidate();
    const int narrowest = grid->totalMinimumSize().width();
    label->setWordWrap(wrapped);
    if (widest <= wanted && narrowest <= boxLimit)
        return;

    // The path label asks for no width of its own until the column's width is known: the
    // spacer's, less what the box would grow past its limit.
    label->hide();
    auto *shown = new PathLabel(text(), this);
    shown->setAlignment(label->alignment());
    grid->addWidget(shown, row, column, rowSpan, columnSpan);
    grid->invalidate();
    const int held = qMax(0, wanted - qMax(0, grid->totalMinimumSize().width() - boxLimit));
    spacer->changeSize(held, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    shown->setTextWidth(held);
    grid->invalidate();
}
