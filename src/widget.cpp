#include "widget.h"

#include "dosbox.h"
#include "gamestore.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "levelcodevalidator.h"
#include "pathtext.h"
#include "retrywait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A path stands on a line of its own in a box's text, opening with a quote mark (pathtext.h).
// QMessageBox wraps a long text at its blanks, which would part a path that has some ("Program
// Files") where the box could have held it whole: the text is made at least as wide as its
// longest path, up to three quarters of the screen, past which it wraps where it must.
void keepPathsWhole(QMessageBox *box)
{
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString &line : box->text().split(QLatin1Char('\n'))) {
        if (line.startsWith(QChar(0x201C)))
            widest = qMax(widest, metrics.horizontalAdvance(line));
    }
    const QScreen *screen = box->screen();
    const int room = screen ? screen->availableGeometry().width() * 3 / 4 : widest;
    label->setMinimumWidth(qMin(widest, room));
}

// Every box shows its text as it is: names of folders and files are no markup.
void warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    keepPathsWhole(&box);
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
    const bool gameFolderRecorded = installation.hasGamePath;
    gameFolder = levelCodeFolder(installation);
    const CodeRead stored = readCodeTheGameGets(installation, gameFolder);
    keepsCodeInFile = stored.tooLongToShow;
    // One character more than a code may have, so that a longer paste reaches the validator,
    // which refuses it whole, rather than being cut to fit.
    codeEdit.setMaxLength(maxCodeLength + 1);
    auto *validator = new LevelCodeValidator(&codeEdit);
    codeEdit.setValidator(validator);
    connect(validator, &LevelCodeValidator::tooLong, this, [this] {
        showTipAboveEntry(
            tr("A level code has at most %L1 characters: the longer text was not taken.")
                .arg(maxCodeLength));
    });
    codeEdit.setText(stored.code);
    const QString noFileHere = tr("No level-code file in this folder");
    const QString noGameFolder = tr("The game's folder is missing");
    const QString noFileInGame = tr("No level-code file in the game's folder");
    const QString codeTooLong = tr("The file's level code is too long to show: it is kept");
    if (stored.error == StoreError::NotFound && !gameFolderRecorded)
        codeEdit.setPlaceholderText(noFileHere);
    else if (stored.error == StoreError::NotFound && !QFileInfo(gameFolder).isDir())
        codeEdit.setPlaceholderText(noGameFolder);
    else if (stored.error == StoreError::NotFound)
        codeEdit.setPlaceholderText(noFileInGame);
    else if (stored.tooLongToShow)
        codeEdit.setPlaceholderText(codeTooLong);
    fitEntryTo({ noFileHere, noGameFolder, noFileInGame, codeTooLong });
    // Typing replaces the stored code rather than adding to it.
    codeEdit.selectAll();
    codeLabel.setBuddy(&codeEdit);
    launchButton.setText(tr("Launch Game"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(&codeLabel);
    layout->addWidget(&codeEdit);
    layout->addWidget(&launchButton);

    connect(&launchButton, SIGNAL(clicked()), this, SLOT(saveCodeToFile()));
}

// Closing the window while the code waits for the file's lock ends the wait: nothing more is
// stored and nothing starts.
void Widget::closeEvent(QCloseEvent *event)
{
    if (launching)
        RetryWait::endAll();
    QWidget::closeEvent(event);
}

void Widget::saveCodeToFile()
{
    // One reading of the settings decides both where the code goes and what DOSBox is given:
    // where they changed since the window opened, the code goes to the file DOSBox gets.
    const Installation installation = readInstallation();
    gameFolder = levelCodeFolder(installation);
    // A code too long for the entry stays in the file unless the player typed another one.
    if (keepsCodeInFile && !codeEdit.isModified()) {
        launch(installation);
        return;
    }
    GameStore store(installation, gameFolder, codeEdit.text(), [this] { return isVisible(); });
    // While the file is waited for, the window is painted but takes no input: nothing is started
    // twice.
    setBusy(true);
    GameStore::Step step = store.start();
    setBusy(false);
    while (step.next == GameStore::Step::Next::Ask) {
        const GameStore::Choice choice = ask(step);
        setBusy(true);
        step = store.answer(choice);
        setBusy(false);
    }
    if (step.next == GameStore::Step::Next::Launch)
        launch(installation);
}

// Starts the game, or says why it cannot start; the window closes either way.
void Widget::launch(const Installation &installation)
{
    if (installation.missing != Installation::Missing::Nothing) {
        const bool folder = installation.missing == Installation::Missing::DosboxFolder;
        // The titles and the words ("Error1", "Error2", "Vantrel") are the ones players of the
        // game have always been shown for a broken installation, kept letter for letter so that
        // they and the game's support recognise them: they are deliberate, not typos.
        warn(nullptr, folder ? tr("Error1") : tr("Error2"), tr("Vantrel installation not found."));
        close();
        return;
    }

    const QString notStarted = startDosbox(installation, levelCodeFilePath(gameFolder));
    if (!notStarted.isEmpty())
        warn(nullptr, tr("DOSBox Not Started"), notStarted);
    close();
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

// Qt shows a tip below the point it is given, which would hide "Launch Game" under the entry:
// the tip is moved to stand on the entry's top edge instead, once Qt has sized it.
void Widget::showTipAboveEntry(const QString &text)
{
    const QPoint top = codeEdit.mapToGlobal(QPoint(0, 0));
    QToolTip::showText(top, text, &codeEdit);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            widget->move(top.x(), top.y() - widget->frameGeometry().height());
    }
}

void Widget::setBusy(bool busy)
{
    launching = busy;
    setEnabled(!busy);
    if (busy)
        RetryWait::allow();
}

// Tells the player that the game will not get the code just typed, and asks what to do.
GameStore::Choice Widget::ask(const GameStore::Step &step)
{
    QString text = tr("The level code could not be saved in\n%1.\n\n%2")
                       .arg(quotedFullPath(step.file), step.why);
    if (!step.instead.isEmpty())
        text += QLatin1String("\n\n") + step.instead;
    QMessageBox box(
        QMessageBox::Warning, tr("Level Code Not Saved"), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    keepPathsWhole(&box);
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
        return GameStore::Choice::LaunchAnyway;
    if (administrator && box.clickedButton() == administrator)
        return GameStore::Choice::AsAdministrator;
    return GameStore::Choice::Cancel;
}
