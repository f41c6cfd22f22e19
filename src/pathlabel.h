#ifndef PATHLABEL_H
#define PATHLABEL_H

#include <QLabel>
#include <QStringList>

// A box's text, as plain text, where a path is wider than the box can show on one line: Windows
// breaks no line after a backslash, and QLabel would run such a path past the box's edge. Each
// path, a line of its own opening with a quote mark (pathtext.h), breaks after its separators as
// pathLines() says; every other line wraps at its blanks, and a word wider than the line where
// the line ends. The text itself stays as given, so that what the player copies from the box is
// the path as it is.
class PathLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PathLabel(const QString &text, QWidget *parent = nullptr);

    // The width of its lines, in pixels, that the label asks of the box's layout; none at first.
    void setTextWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The lines the label shows at its width, from the top.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    int textWidth = 0;
};

#endif // PATHLABEL_H
