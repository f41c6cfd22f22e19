#include "widget.h"

#include "dosbox.h"
#include "elevation.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "levelcodevalidator.h"
#include "pathtext.h"
#include "retrywait.h"
#include "storecommand.h"
#include "storereasons.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A level code as the player is shown it: in quotes, so that blanks at its ends can be seen.
QString quotedCode(const QString &code)
{
    return QStringLiteral("\u201c%1\u201d").arg(code);
}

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

// What the game starts with from a file that did not take the code.
QString whatTheFileGives(const QString &codeInFile)
{
    return codeInFile.isEmpty()
        ? Widget::tr("The game will start without a level code from this file.")
        : Widget::tr("The game will start with the level code %1 that the file holds now.")
              .arg(quotedCode(codeInFile));
}

// The code a file holds, as the player is told it.
QString holding(const QString &code)
{
    return code.isEmpty() ? Widget::tr("no level code")
                          : Widget::tr("the level code %1").arg(quotedCode(code));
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
    const StoredCode stored = readCodeForGame(gameFolder, dosboxReadsVirtualStore(installation));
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
    const QString code = codeEdit.text();
    // While the file is waited for, the window is painted but takes no input: nothing is started
    // twice.
    setBusy(true);
    const StoreResult stored = writeCodeToFile(gameFolder, code);
    setBusy(false);
    if (stored.error == StoreError::Abandoned || !isVisible())
        return;
    if (finishStore(stored, code, installation))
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

// Where the file did not take the code, the player chooses: to launch all the same, to store it
// with an administrator's rights where only those are missing (Windows), or to cancel. Where
// the code reaches the game, Windows' copy of the file for a virtualized DOSBox takes it too.
// True where the game is to be launched.
bool Widget::finishStore(StoreResult stored, const QString &code, const Installation &installation)
{
    const QString file = levelCodeFilePath(gameFolder);
    QString why = whyNotStored(stored);
    bool offerAdministrator = elevationCanHelp();
    while (!stored.reachesGame()) {
        offerAdministrator = offerAdministrator && stored.error == StoreError::PermissionDenied;
        // Without the game's folder or its file, DOSBox cannot start: there is nothing to launch.
        const bool offerLaunch = stored.error != StoreError::NotFound;
        switch (askWithoutCode(
            file, why, offerLaunch, offerAdministrator, whatTheGameGets(stored, installation))) {
        case Choice::Cancel:
            return false;
        case Choice::LaunchAnyway:
            // The player's copy, which a virtualized DOSBox reads, still takes the code.
            return storeInCopy(code, installation);
        case Choice::AsAdministrator:
            break;
        }
        // The folder as the administrator's process must find it, whatever its own is.
        setBusy(true);
        const AdministratorRun run
            = runAsAdministrator(storeCommandArguments(QDir(gameFolder).absolutePath(), code));
        setBusy(false);
        if (!isVisible())
            return false;
        if (run.outcome == AdministratorRun::Outcome::Declined)
            continue;
        offerAdministrator = false;
        const QString codeInFile = stored.codeInFile;
        switch (run.outcome) {
        case AdministratorRun::Outcome::Finished:
            stored = storeResultOf(run.exitStatus);
            why = tr("With an administrator's rights: %1").arg(whyNotStored(stored));
            break;
        case AdministratorRun::Outcome::TooLong:
            why = tr("The level code is too long to be passed to the launcher run as an "
                     "administrator: Windows passes it at most 2,048 characters, with the "
                     "launcher's path and the game's folder.");
            break;
        case AdministratorRun::Outcome::Declined:
        case AdministratorRun::Outcome::NotStarted:
            why = tr("The launcher could not be run as an administrator: %1").arg(run.why);
            break;
        }
        stored.codeInFile = codeInFile;
    }
    return storeInCopy(code, installation);
}

// Windows' copy of the file, where the player has one, is the player's own: it is written here
// and not by an administrator's process, which may be another account's. None is ever made,
// and none is written for a DOSBox known to read the file itself.
bool Widget::storeInCopy(const QString &code, const Installation &installation)
{
    if (dosboxReadsVirtualStore(installation) == ReadsVirtualStore::No)
        return true;
    setBusy(true);
    const StoreResult stored = writeCodeToCopy(gameFolder, code);
    setBusy(false);
    if (stored.error == StoreError::Abandoned || !isVisible())
        return false;
    if (stored.reachesGame() || stored.error == StoreError::NotFound)
        return true;
    return askWithoutCode(levelCodeCopyPath(gameFolder), whyNotStored(stored), true, false,
               whatTheFileGives(stored.codeInFile))
        == Choice::LaunchAnyway;
}

// Why the code is not in the game's file, a missing file told apart from a missing folder.
QString Widget::whyNotStored(const StoreResult &stored) const
{
    if (stored.error == StoreError::NotFound && !QFileInfo(gameFolder).isDir())
        return tr("The folder\n%1\ndoes not exist.").arg(quotedFullPath(gameFolder));
    return storeReason(stored.error).words;
}

// What the game will read where the game's file did not take the code: the code the file holds
// now, and, where the player has a VirtualStore copy of it, what that holds and which of the two
// DOSBox reads.
QString Widget::whatTheGameGets(const StoreResult &stored, const Installation &installation) const
{
    if (stored.error == StoreError::NotFound)
        return QString();
    const StoredCode copy = readCodeInCopy(gameFolder);
    if (copy.error == StoreError::NotFound)
        return whatTheFileGives(stored.codeInFile);
    const ReadsVirtualStore reads = dosboxReadsVirtualStore(installation);
    if (reads == ReadsVirtualStore::No) {
        return whatTheFileGives(stored.codeInFile) + QLatin1Char(' ')
            + tr("DOSBox reads the file, not your copy of it,\n%1.")
                  .arg(quotedFullPath(levelCodeCopyPath(gameFolder)));
    }
    QString text = tr("The file holds %1. Your own copy of it,\n%2,\nholds %3 and takes the new "
                      "code if you launch anyway.")
                       .arg(holding(stored.codeInFile),
                           quotedFullPath(levelCodeCopyPath(gameFolder)), holding(copy.code));
    switch (reads) {
    case ReadsVirtualStore::Yes:
        text += QLatin1Char(' ')
            + tr("DOSBox reads your copy: Windows gives a 32-bit program without a manifest "
                 "your copies of protected files.");
        break;
    case ReadsVirtualStore::No:
        text += QLatin1Char(' ') + tr("DOSBox reads the file, not your copy.");
        break;
    case ReadsVirtualStore::Unknown:
        text += QLatin1Char(' ')
            + tr("DOSBox reads your copy only where Windows virtualizes it (a 32-bit DOSBox "
                 "without a manifest).");
        break;
    }
    return text;
}

// Tells the player that the game will not get the code just typed, and asks what to do.
Widget::Choice Widget::askWithoutCode(const QString &file, const QString &why, bool offerLaunch,
    bool offerAdministrator, const QString &instead)
{
    QString text
        = tr("The level code could not be saved in\n%1.\n\n%2").arg(quotedFullPath(file), why);
    if (!instead.isEmpty())
        text += QLatin1String("\n\n") + instead;
    QMessageBox box(
        QMessageBox::Warning, tr("Level Code Not Saved"), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    keepPathsWhole(&box);
    QPushButton *launch
        = offerLaunch ? box.addButton(tr("Launch Anyway"), QMessageBox::AcceptRole) : nullptr;
    QPushButton *administrator = nullptr;
    if (offerAdministrator) {
        administrator = box.addButton(tr("Save as Administrator"), QMessageBox::ActionRole);
        administrator->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    }
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (launch && box.clickedButton() == launch)
        return Choice::LaunchAnyway;
    if (administrator && box.clickedButton() == administrator)
        return Choice::AsAdministrator;
    return Choice::Cancel;
}
