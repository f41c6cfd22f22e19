#include "widget.h"

#include "installationsettings.h"
#include "levelcodefile.h"
#include "levelcodevalidator.h"
#include "platform.h"
#include "retrywait.h"
#include "storecommand.h"
#include "storereasons.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// A file or folder as the player is shown it: its full path in quotes, so that blanks at its
// ends can be seen.
QString quoted(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

QString fullPath(const QString &path)
{
    return quoted(path.isEmpty() ? path : QFileInfo(path).absoluteFilePath());
}

// Every box shows its text as it is: names of folders and files are no markup.
void warn(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

// What the game starts with from a file that did not take the code.
QString whatTheFileGives(const QString &codeInFile)
{
    return codeInFile.isEmpty()
        ? Widget::tr("The game will start without a level code from this file.")
        : Widget::tr("The game will start with the level code %1 that the file holds now.")
              .arg(quoted(codeInFile));
}

// The code a file holds, as the player is told it.
QString holding(const QString &code)
{
    return code.isEmpty() ? Widget::tr("no level code")
                          : Widget::tr("the level code %1").arg(quoted(code));
}

// The first of the configuration files that DOSBox is given, as it will be given them (from its
// own folder, which is the current one), that is not a file; empty where both are.
QString missingConfiguration(const QStringList &dosboxArguments)
{
    for (int i = 0; i + 1 < dosboxArguments.size(); ++i) {
        if (dosboxArguments.at(i) == QLatin1String("-conf")
            && !QFileInfo(dosboxArguments.at(i + 1)).isFile()) {
            return dosboxArguments.at(i + 1);
        }
    }
    return QString();
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    // The window sets no title; screen readers still name it.
    setAccessibleName(tr("Vorrisk Launcher"));
    codeLabel.setText(tr("Enter Vorrisk Level Code:"));
    const Installation installation = readInstallation();
    gameFolder = levelCodeFolder(installation);
    gameFolderRecorded = installation.hasGamePath;
    // A virtualized DOSBox reads Windows' copy of the file where the player has one.
    const QString copyFolder = virtualStoreFolder(gameFolder);
    StoredCode stored;
    stored.error = StoreError::NotFound;
    if (!copyFolder.isEmpty())
        stored = readStoredCode(copyFolder);
    if (stored.error == StoreError::NotFound)
        stored = readStoredCode(gameFolder);
    // One character more than a code may have, so that a longer paste reaches the validator,
    // which refuses it whole, rather than being cut to fit.
    codeEdit.setMaxLength(maxCodeLength + 1);
    auto *validator = new LevelCodeValidator(&codeEdit);
    codeEdit.setValidator(validator);
    connect(validator, &LevelCodeValidator::tooLong, this, [this] {
        QToolTip::showText(codeEdit.mapToGlobal(QPoint(0, codeEdit.height())),
            tr("A level code has at most %L1 characters: the longer text was not taken.")
                .arg(maxCodeLength),
            &codeEdit);
    });
    codeEdit.setText(stored.code);
    if (stored.error == StoreError::NotFound && !gameFolderRecorded)
        codeEdit.setPlaceholderText(tr("No level-code file in this folder"));
    else if (stored.error == StoreError::NotFound && !QFileInfo(gameFolder).isDir())
        codeEdit.setPlaceholderText(tr("The game's folder is missing"));
    else if (stored.error == StoreError::NotFound)
        codeEdit.setPlaceholderText(tr("No level-code file in the game's folder"));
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
    const QString code = codeEdit.text();
    // While the file is waited for, the window is painted but takes no input: nothing is started
    // twice.
    setBusy(true);
    const StoreResult stored = writeCodeToFile(gameFolder, code);
    setBusy(false);
    if (stored.error == StoreError::Abandoned || !isVisible())
        return;
    const Installation installation = readInstallation();
    if (!finishStore(stored, code, installation))
        return;

    if (installation.missing != Installation::Missing::Nothing) {
        const bool folder = installation.missing == Installation::Missing::DosboxFolder;
        warn(nullptr, folder ? tr("Error1") : tr("Error2"), tr("Vantrel installation not found."));
        close();
        return;
    }

    if (enterDosboxFolder(installation.dosboxFolder))
        startDosbox(installation.dosboxFolder, installation.gamePath);
    close();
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
    bool offerAdministrator = canRunAsAdministrator();
    while (!stored.reachesGame()) {
        offerAdministrator = offerAdministrator && stored.error == StoreError::PermissionDenied;
        switch (
            askWithoutCode(file, why, offerAdministrator, whatTheGameGets(stored, installation))) {
        case Choice::Cancel:
            return false;
        case Choice::LaunchAnyway:
            // The player's copy, which a virtualized DOSBox reads, still takes the code.
            return storeInCopy(code);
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
    return storeInCopy(code);
}

// Windows' copy of the file, where the player has one, is the player's own: it is written here
// and not by an administrator's process, which may be another account's. None is ever made.
bool Widget::storeInCopy(const QString &code)
{
    const QString copyFolder = virtualStoreFolder(gameFolder);
    if (copyFolder.isEmpty())
        return true;
    setBusy(true);
    const StoreResult stored = writeCodeToFile(copyFolder, code);
    setBusy(false);
    if (stored.error == StoreError::Abandoned || !isVisible())
        return false;
    if (stored.reachesGame() || stored.error == StoreError::NotFound)
        return true;
    return askWithoutCode(levelCodeFilePath(copyFolder), whyNotStored(stored), false,
               whatTheFileGives(stored.codeInFile))
        == Choice::LaunchAnyway;
}

// Why the code is not in the game's file, a missing file told apart from a missing folder.
QString Widget::whyNotStored(const StoreResult &stored) const
{
    if (stored.error == StoreError::NotFound && !QFileInfo(gameFolder).isDir())
        return tr("The folder %1 does not exist.").arg(fullPath(gameFolder));
    return storeReason(stored.error).words;
}

// What the game will read where the game's file did not take the code: the code the file holds
// now, and, where the player has a VirtualStore copy of it, what that holds and which of the two
// DOSBox reads.
QString Widget::whatTheGameGets(const StoreResult &stored, const Installation &installation) const
{
    if (stored.error == StoreError::NotFound)
        return QString();
    const QString copyFolder = virtualStoreFolder(gameFolder);
    const StoredCode copy = copyFolder.isEmpty() ? StoredCode { QString(), StoreError::NotFound }
                                                 : readStoredCode(copyFolder);
    if (copy.error == StoreError::NotFound)
        return whatTheFileGives(stored.codeInFile);
    QString text = tr("The file holds %1. Your own copy of it, %2, holds %3 and takes the new "
                      "code if you launch anyway.")
                       .arg(holding(stored.codeInFile), fullPath(levelCodeFilePath(copyFolder)),
                           holding(copy.code));
    const ReadsVirtualStore reads = installation.hasDosboxFolder
        ? readsVirtualStore(QFileInfo(dosboxProgram(installation.dosboxFolder)).absoluteFilePath())
        : ReadsVirtualStore::Unknown;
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
Widget::Choice Widget::askWithoutCode(
    const QString &file, const QString &why, bool offerAdministrator, const QString &instead)
{
    QString text = tr("The level code could not be saved in %1.\n\n%2").arg(fullPath(file), why);
    if (!instead.isEmpty())
        text += QLatin1String("\n\n") + instead;
    QMessageBox box(
        QMessageBox::Warning, tr("Level Code Not Saved"), text, QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    QPushButton *launch = box.addButton(tr("Launch Anyway"), QMessageBox::AcceptRole);
    QPushButton *administrator = nullptr;
    if (offerAdministrator) {
        administrator = box.addButton(tr("Save as Administrator"), QMessageBox::ActionRole);
        administrator->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    }
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == launch)
        return Choice::LaunchAnyway;
    if (administrator && box.clickedButton() == administrator)
        return Choice::AsAdministrator;
    return Choice::Cancel;
}

// The emulator starts in its own folder; where that cannot be entered, it does not start.
bool Widget::enterDosboxFolder(const QString &folder)
{
    if (QDir::setCurrent(folder))
        return true;
    const QFileInfo info(folder);
    QString why;
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        why = tr("The folder %1 does not exist.").arg(fullPath(folder));
    else if (!info.isDir())
        why = tr("%1 is not a folder.").arg(fullPath(folder));
    else
        why = tr("The folder %1 cannot be entered.").arg(fullPath(folder));
    warn(nullptr, tr("DOSBox Not Started"),
        tr("DOSBox could not be started from %1.\n\n%2").arg(quoted(dosboxProgram(folder)), why));
    return false;
}

// Starts the very program that was checked, by its full path from the folder just entered: no
// search of the system's path may find another.
void Widget::startDosbox(const QString &dosboxFolder, const QString &gamePath)
{
    const QString program = QFileInfo(dosboxProgram(dosboxFolder)).absoluteFilePath();
    const QFileInfo file(program);
    // DOSBox takes its command line in the ANSI code page: a game folder whose name that cannot
    // hold goes by its short name, or DOSBox would open no configuration file.
    QString gamePathForDosbox;
    const bool named = pathForAnsiProgram(gamePath, &gamePathForDosbox);
    const QStringList arguments = dosboxArguments(gamePathForDosbox);
    QProcess dosbox;
    dosbox.setProgram(program);
    dosbox.setArguments(arguments);
    QString why;
    if (!file.exists() && !file.isSymLink())
        why = tr("There is no such file.");
    else if (!file.isFile() || !file.isExecutable())
        why = tr("The file is not a program that can be run.");
    else if (!QFileInfo(named ? gamePathForDosbox : gamePath).isDir())
        why = tr("The game's folder %1 does not exist.").arg(fullPath(gamePath));
    else if (!named)
        why = tr("DOSBox cannot open files in the game's folder %1: its name has characters "
                 "that this system's language for programs without Unicode cannot show, and the "
                 "folder has no short name.")
                  .arg(fullPath(gamePath));
    else if (const QString missing = missingConfiguration(arguments); !missing.isEmpty())
        why = tr("The game's file %1 does not exist.").arg(fullPath(missing));
    else if (!dosbox.startDetached())
        why = dosbox.errorString();
    else
        return;
    warn(nullptr, tr("DOSBox Not Started"),
        tr("DOSBox could not be started from %1.\n\n%2").arg(quoted(program), why));
}
