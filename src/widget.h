#ifndef WIDGET_H
#define WIDGET_H

#include "launchflow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QCompleter;

class Widget : public QWidget
{
    Q_OBJECT

public:
    explicit Widget(QWidget *parent = nullptr);

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void saveCodeToFile();
    void showEntryMenu(const QPoint &position);

private:
    void readUsedCodes();
    void placeUsedCodes();
    void fitEntryTo(const QStringList &texts);
    void showTip(const QString &text);
    void placeTip();
    void setBusy(bool busy);
    LaunchFlow::Choice ask(const LaunchFlow::Step &step);

    QLabel codeLabel;
    QLineEdit codeEdit;
    QPushButton launchButton;
    // Why the entry refused a text, shown as a tool tip is, above the entry.
    QLabel tip;
    QTimer tipTimer;
    // The codes used before, offered as the player types; made, and the codes read, when the
    // entry first needs them, so that nothing of it weighs on the start.
    QCompleter *usedCodes = nullptr;
    // The folder whose level-code file DOSBox is given (gameFolderOf()), as the settings read
    // when the window opened, and again at the click, give it: the game's recorded folder, or
    // "." where none is recorded, which still names the folder the launcher started in,
    // whatever bytes its name has, until DOSBox's folder is entered as the game starts.
    QString gameFolder;
    // What the entry showed as the window opened.
    LaunchFlow::Entry opened;
};

#endif // WIDGET_H
