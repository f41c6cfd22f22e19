#include "widget.h"

#include "installationsettings.h"
#include "levelcodefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QVBoxLayout>

namespace {

QString fullPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

Widget::Widget(QWidget *parent)
    : QWidget(parent)
{
    codeLabel.setText(tr("Enter Vorrisk Level Code:"));
    const QString code = loadCodeFromFile();
    // The entry takes a stored code whole, however long it is.
    codeEdit.setMaxLength(qMax(codeEdit.maxLength(), int(code.size())));
    codeEdit.setText(code);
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

void Widget::saveCodeToFile()
{
    const StoreResult stored = writeCodeToFile(codeEdit.text());
    if (!stored.reachesGame() && !launchWithoutCode(stored))
        return;

    const Installation installation = readInstallation();
    if (installation.missing != Installation::Missing::Nothing) {
        const bool folder = installation.missing == Installation::Missing::DosboxFolder;
        QMessageBox::warning(
            nullptr, folder ? tr("Error1") : tr("Error2"), tr("Vantrel installation not found."));
        close();
        return;
    }

    QDir::setCurrent(installation.dosboxFolder);
    const QString program = dosboxProgram(installation.dosboxFolder);
    QProcess dosbox;
    dosbox.setProgram(program);
    dosbox.setArguments(dosboxArguments(installation.gamePath));
    if (!QFileInfo(program).isFile() || !dosbox.startDetached())
        warnNotStarted(program, installation.dosboxFolder, dosbox.errorString());
    close();
}

// Tells the player that the game will not get the code just typed, and asks whether to start
// it all the same.
bool Widget::launchWithoutCode(const StoreResult &stored)
{
    QString reason;
    switch (stored.error) {
    case FileError::None:
        reason = tr("The file has no zelkor line to hold the code.");
        break;
    case FileError::NotFound:
        reason = tr("The file is missing.");
        break;
    case FileError::NotRegular:
        reason = tr("It is not a regular file.");
        break;
    case FileError::UnsafeLink:
        reason = tr("It is a link that another account put in a shared folder.");
        break;
    case FileError::TooLarge:
        reason = tr("The file is too large to be a level-code file.");
        break;
    case FileError::PermissionDenied:
        reason = tr("You are not allowed to change the file (permission denied).");
        break;
    case FileError::ReadOnly:
        reason = tr("The file or its disk is read-only.");
        break;
    case FileError::NoRoom:
        reason = tr("The disk is full.");
        break;
    case FileError::InUse:
        reason = tr("The file is in use by another program.");
        break;
    case FileError::Other:
        reason = tr("The file could not be written.");
        break;
    }
    QMessageBox box(QMessageBox::Warning, tr("Level Code Not Saved"),
        tr("The level code could not be saved in %1.\n\n%2\n\nThe game will start with the code "
           "that the file holds now.")
            .arg(fullPath(levelCodeFileName), reason),
        QMessageBox::NoButton, this);
    QPushButton *launch = box.addButton(tr("Launch Anyway"), QMessageBox::AcceptRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == launch;
}

void Widget::warnNotStarted(const QString &program, const QString &folder, const QString &reason)
{
    const QFileInfo file(program);
    QString why = reason;
    if (!file.exists() && !folder.isEmpty() && !QFileInfo(folder).isDir())
        why = tr("The folder %1 does not exist.").arg(fullPath(folder));
    else if (!file.exists())
        why = tr("There is no such file.");
    else if (!file.isFile() || !file.isExecutable())
        why = tr("The file is not a program that can be run.");
    QMessageBox::warning(nullptr, tr("DOSBox Not Started"),
        tr("DOSBox could not be started from %1.\n\n%2").arg(fullPath(program), why));
}
