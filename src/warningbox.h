#ifndef WARNINGBOX_H
#define WARNINGBOX_H

#include <QMessageBox>

// A warning as the launcher shows every box: its text plain, since names of files and folders
// are no markup; a path, which stands on a line of its own opening with a quote mark
// (pathtext.h), whole where the box can hold it, else broken after its separators (pathlabel.h);
// every other line wrapped; nothing cut. The caller adds the buttons, and nothing that makes
// QMessageBox lay the box out anew (an icon, informative or detailed text, a check box).
class WarningBox : public QMessageBox
{
    Q_OBJECT

public:
    WarningBox(const QString &title, const QString &text, QWidget *parent = nullptr);

private:
    void keepPathsWhole();
};

#endif // WARNINGBOX_H
