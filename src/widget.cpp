#include "widget.h"

#include "dosbox.h"
#include "installationsettings.h"
#include "launchflow.h"
#include "levelcodefile.h"
#include "levelcodevalidator.h"
#include "pathtext.h"
#include "usedcodes.h"
#include "warningbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A box that tells, with no parent: the window closes after it.
void tell(const QString &title, const QString &text)
{
    WarningBox box(title, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    // The window sets no title; screen readers still name it.
    setAccessibleName(tr("Vorrisk Launcher"));
    codeLabel.setText(tr("Enter Vorrisk Level Code:"));
    const Installation installation = readInstallation();
    gameFolder = gameFolderOf(installation);
    opened = LaunchFlow::entryAtOpening(installation, gameFolder);
    // One character more than a code may have, so that a longer paste reaches the validator,
    // which refuses it whole, rather than being cut to fit.
    codeEdit.setMaxLength(maxCodeLength + 1);
    auto *validator = new LevelCodeValidator(&codeEdit);
    codeEdit.setValidator(validator);
    codeEdit.setText(opened.code);
    codeEdit.setPlaceholderText(opened.note);
    fitEntryTo(LaunchFlow::entryNotes());
    // Typing replaces the stored code rather than adding to it.
    codeEdit.selectAll();
    // Which file the code is from, named as the boxes name it.
    codeEdit.setToolTip(tr("The level code in\n%1").arg(quotedFullPath(opened.file)));
    // Once the entry holds a whole code used before, and no longer one begins with it, there is
    // nothing left to offer: the list goes, and the next click reaches "Launch Game". Queued,
    // since the entry shows the list only after it has told of the edit.
    connect(
        &codeEdit, &QLineEdit::textEdited, this,
        [this](const QString &text) {
            if (usedCodes && usedCodes->completionCount() == 1
                && usedCodes->currentCompletion() == text) {
                usedCodes->popup()->hide();
            }
        },
        Qt::QueuedConnection);
    codeEdit.installEventFilter(this);
    codeEdit.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&codeEdit, &QWidget::customContextMenuRequested, this, &Widget::showEntryMenu);
    codeLabel.setBuddy(&codeEdit);
    launchButton.setText(tr("Launch Game"));
    // Return presses the button that has the keyboard, as on Windows; the window has no default
    // button, so Return in the entry still does nothing.
    launchButton.setAutoDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(&codeLabel);
    layout->addWidget(&codeEdit);
    layout->addWidget(&launchButton);
    // Why a paste or a key was refused stays in view until the player edits the entry again, or
    // for ten seconds: a tool tip would go with the key that is let go. It is a window of its
    // own, the window's child after the controls.
    tip.setParent(this, Qt::ToolTip);
    tip.setForegroundRole(QPalette::ToolTipText);
    tip.setBackgroundRole(QPalette::ToolTipBase);
    tip.setPalette(QToolTip::palette());
    tip.setFont(QToolTip::font());
    tip.setAutoFillBackground(true);
    tip.setFrameStyle(QFrame::Box | QFrame::Plain);
    tip.setMargin(style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth) + 2);
    tipTimer.setSingleShot(true);
    tipTimer.setInterval(10000);
    connect(&tipTimer, &QTimer::timeout, &tip, &QWidget::hide);
    connect(&codeEdit, &QLineEdit::textEdited, &tip, &QWidget::hide);
    connect(validator, &LevelCodeValidator::tooLong, this, [this] {
        showTip(tr("A level code has at most %L1 characters: the longer text was not taken.")
                    .arg(maxCodeLength));
    });

    connect(&launchButton, SIGNAL(clicked()), this, SLOT(saveCodeToFile()));
}

// Closing the window while the code waits for the file's lock ends the wait, which asks whether
// the window is still shown: nothing more is stored and nothing starts.
void Widget::closeEvent(QCloseEvent *event)
{
    tip.hide();
    QWidget::closeEvent(event);
}

// The codes used before are read as the first key reaches the entry, not before the window
// shows; the Down arrow opens the whole list.
bool Widget::eventFilter(QObject *watched, QEvent *event)
{
    // The list of codes (the one other object watched) takes the press that closes it; where that
    // press is on "Launch Game", the player meant the button, which is clicked once the list is
    // gone.
    if (watched != &codeEdit && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
        const QPoint at = mouse->globalPosition().toPoint();
#else
        const QPoint at = mouse->globalPos();
#endif
        QWidget *popup = usedCodes->popup();
        if (mouse->button() == Qt::LeftButton && !popup->rect().contains(popup->mapFromGlobal(at))
            && launchButton.rect().contains(launchButton.mapFromGlobal(at))) {
            popup->hide();
            QTimer::singleShot(0, &launchButton, &QPushButton::click);
            return true;
        }
    }
    if (watched != &codeEdit
        && (event->type() == QEvent::Show || event->type() == QEvent::Move
            || event->type() == QEvent::Resize)) {
        placeUsedCodes();
    }
    if (watched == &codeEdit && event->type() == QEvent::KeyPress) {
        readUsedCodes();
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier
            && !usedCodes->popup()->isVisible() && usedCodes->model()->rowCount() > 0) {
            usedCodes->setCompletionPrefix(QString());
            usedCodes->complete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Widget::readUsedCodes()
{
    if (usedCodes)
        return;
    usedCodes = new QCompleter(UsedCodes::read(), this);
    usedCodes->setCaseSensitivity(Qt::CaseInsensitive);
    usedCodes->setModelSorting(QCompleter::UnsortedModel);
    usedCodes->setMaxVisibleItems(10);
    codeEdit.setCompleter(usedCodes);
    usedCodes->popup()->installEventFilter(this);
}

// QCompleter opens the list below the entry, over "Launch Game", the window's next row: a click
// meant for the button would take a code from the list instead. The list stands above the entry,
// over the label, as a combo box opens where there is no room below; where the screen's room
// above the entry is too small for the whole list and smaller than its room below the button, it
// stands below the button. The completer places the list anew at each key, and it is moved each
// time: it keeps the completer's width and, where it fits, its height.
void Widget::placeUsedCodes()
{
    QAbstractItemView *popup = usedCodes->popup();
    const QScreen *screen = codeEdit.screen();
    if (!popup->isVisible() || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const int entryTop = codeEdit.mapToGlobal(QPoint(0, 0)).y();
    const int buttonBottom = launchButton.mapToGlobal(QPoint(0, launchButton.height())).y();
    const int roomAbove = entryTop - room.top();
    const int roomBelow = room.bottom() + 1 - buttonBottom;
    QRect place = popup->geometry();
    if (roomAbove >= place.height() || roomAbove >= roomBelow) {
        place.setHeight(qMin(place.height(), roomAbove));
        place.moveBottom(entryTop - 1);
    } else {
        place.setHeight(qMin(place.height(), roomBelow));
        place.moveTop(buttonBottom);
    }
    if (place != popup->geometry())
        popup->setGeometry(place);
}

// The entry's own menu, and a way to forget the codes used before.
void Widget::showEntryMenu(const QPoint &position)
{
    QMenu *menu = codeEdit.createStandardContextMenu();
    menu->addSeparator();
    connect(menu->addAction(tr("Forget Used Codes")), &QAction::triggered, this, [this] {
        UsedCodes::forget();
        readUsedCodes();
        if (auto *model = qobject_cast<QStringListModel *>(usedCodes->model()))
            model->setStringList(QStringList());
    });
    menu->exec(codeEdit.mapToGlobal(position));
    delete menu;
}

void Widget::moveEvent(QMoveEvent *event)
{
    if (tip.isVisible())
        placeTip();
    QWidget::moveEvent(event);
}

void Widget::saveCodeToFile()
{
    // One reading of the settings decides both where the code goes and what DOSBox is given:
    // where they changed since the window opened, the code goes to the file DOSBox gets.
    const Installation installation = readInstallation();
    gameFolder = gameFolderOf(installation);
    LaunchFlow flow(installation, gameFolder, codeEdit.text(), [this] { return isVisible(); });
    // While the file is waited for, the window is painted but takes no input: nothing is started
    // twice.
    setBusy(true);
    const LaunchFlow::End end = flow.run(
        [this](const LaunchFlow::Step &question) {
            setBusy(false);
            const LaunchFlow::Choice choice = ask(question);
            setBusy(true);
            return choice;
        },
        LaunchFlow::keepsCodeInFile(opened, codeEdit.isModified()));
    setBusy(false);
    if (!end.title.isEmpty())
        tell(end.title, end.text);
    if (end.closes) {
        close();
        return;
    }
    // The window stays open: the entry has the keyboard again, its code selected as at the
    // start, so that what the player types next replaces it. The keyboard the window had went
    // while it took no input.
    codeEdit.setFocus(Qt::OtherFocusReason);
    codeEdit.selectAll();
}

// The placeholder is all that tells the player why the entry is empty: the entry is made wide
// enough for the longest one, in its own font, as QLineEdit sizes itself for its text.
void Widget::fitEntryTo(const QStringList &texts)
{
    const QFontMetrics metrics = codeEdit.fontMetrics();
    int widest = 0;
    for (const QString &text : texts)
        widest = qMax(widest, metrics.horizontalAdvance(text));
    QStyleOptionFrame option;
    option.initFrom(&codeEdit);
    option.lineWidth
        = codeEdit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &codeEdit);
    option.state |= QStyle::State_Sunken;
    const QMargins margins = codeEdit.textMargins();
    // QLineEdit keeps a margin of two pixels on each side of its text, as its sizeHint() does.
    const QSize text(widest + 2 * 2 + margins.left() + margins.right(), metrics.height());
    codeEdit.setMinimumWidth(
        codeEdit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &codeEdit).width());
}

// The tip stands on the entry's top edge, off "Launch Game" below it, and within the screen. Its
// frame is known once it shows.
void Widget::placeTip()
{
    QPoint place = codeEdit.mapToGlobal(QPoint(0, 0)) - QPoint(0, tip.frameGeometry().height());
    if (const QScreen *screen = codeEdit.screen())
        place.setY(qMax(place.y(), screen->availableGeometry().top()));
    tip.move(place);
}

void Widget::showTip(const QString &text)
{
    tip.setText(text);
    tip.adjustSize();
    tip.show();
    placeTip();
    tipTimer.start();
}

void Widget::setBusy(bool busy)
{
    setEnabled(!busy);
}

// Asks the flow's question: the game will not get the code just typed; what to do?
LaunchFlow::Choice Widget::ask(const LaunchFlow::Step &step)
{
    WarningBox box(step.title, step.text, this);
    QPushButton *launch
        = step.offerLaunch ? box.addButton(tr("Launch Anyway"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *administrator = nullptr;
    if (step.offerAdministrator) {
        administrator = box.addButton(tr("Save as Administrator"), QMessageBox::ActionRole);
        administrator->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    }
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (launch && box.clickedButton() == launch)
        return LaunchFlow::Choice::LaunchAnyway;
    if (administrator && box.clickedButton() == administrator)
        return LaunchFlow::Choice::AsAdministrator;
    return LaunchFlow::Choice::Cancel;
}
