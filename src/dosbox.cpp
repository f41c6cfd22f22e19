#include "dosbox.h"

#include "fileaccess.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "pathtext.h"
#include "storereasons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

const QString gameConfigFileName = QStringLiteral("dosbox_zelkor.conf");

QString dosboxProgram(const QString &dosboxFolder)
{
    return dosboxFolder + QLatin1String("\\DOSBox.exe");
}

QStringList dosboxArguments(const QString &gameFolder)
{
    return {
        QStringLiteral("-conf"),
        gameFolder + QLatin1Char('\\') + gameConfigFileName,
        QStringLiteral("-conf"),
        gameFolder + QLatin1Char('\\') + levelCodeFileName,
        QStringLiteral("-noconsole"),
        // The option and its command as two words, as DOSBox reads them.
        QStringLiteral("-c"),
        QStringLiteral("exit"),
    };
}

QString gameFolderOf(const Installation &installation)
{
    if (!installation.hasGameFolder)
        return QStringLiteral(".");
    // An emulator folder that is not recorded is empty: the launcher's own.
    return QDir(installation.dosboxFolder).absoluteFilePath(installation.gameFolder);
}

ReadsVirtualStore dosboxReadsVirtualStore(const Installation &installation)
{
    if (!installation.hasDosboxFolder)
        return ReadsVirtualStore::Unknown;
    return readsVirtualStore(
        QFileInfo(dosboxProgram(installation.dosboxFolder)).absoluteFilePath());
}

namespace {

// DOSBox as the installation has it, with the checks that decide whether it can start, and
// the player's words for why it cannot.
struct DosboxCommand
{
    QString program; // by its full path
    QStringList arguments; // as DOSBox is given them, from its own folder
    QStringList configurations; // the files they name, by their full paths
    QString why; // why it cannot start; empty where nothing is known against it

    Q_DECLARE_TR_FUNCTIONS(DosboxCommand)
};

QString notStarted(const QString &program, const QString &why)
{
    return DosboxCommand::tr("DOSBox could not be started from\n%1.\n\n%2")
        .arg(quotedPath(program), why);
}

// Why the emulator's folder cannot be entered, as far as can be told without entering it.
QString whyNotEntered(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        return DosboxCommand::tr("The folder\n%1\ndoes not exist.").arg(quotedFullPath(folder));
    if (!info.isDir())
        return DosboxCommand::tr("%1\nis not a folder.").arg(quotedFullPath(folder));
    return QString();
}

// Why a configuration file DOSBox is given cannot serve it, in the words the level-code file's
// reasons have for the same causes; empty where it can.
QString whyNotUsable(const QString &file)
{
    const QFileInfo info(file);
    if (info.isFile())
        return QString();
    const StoreError error = info.exists() ? StoreError::NotRegular : StoreError::NotFound;
    return DosboxCommand::tr("The game's file\n%1:\n%2")
        .arg(quotedFullPath(file), storeReason(error).words);
}

// The command and its checks, with relative paths taken from the emulator's folder, where
// DOSBox starts, without entering it. No search of the system's path may find another program
// than the one checked.
DosboxCommand dosboxCommand(const Installation &installation)
{
    const QDir folder(installation.dosboxFolder);
    DosboxCommand command;
    command.program = folder.absoluteFilePath(dosboxProgram(installation.dosboxFolder));
    // DOSBox takes its command line in the ANSI code page: a game folder whose name that cannot
    // hold goes by the short name of its full path, or DOSBox would open no configuration file.
    const QString &recorded = installation.gameFolder;
    const QString gameFolder = folder.absoluteFilePath(recorded);
    QString gameFolderForDosbox;
    const bool named
        = (pathForAnsiProgram(recorded, &gameFolderForDosbox) && gameFolderForDosbox == recorded)
        || pathForAnsiProgram(gameFolder, &gameFolderForDosbox);
    command.arguments = dosboxArguments(gameFolderForDosbox);
    const QStringList &arguments = command.arguments;
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-conf"))
            command.configurations << folder.absoluteFilePath(arguments.at(i + 1));
    }

    const QFileInfo program(command.program);
    QString &why = command.why;
    why = whyNotEntered(installation.dosboxFolder);
    if (!why.isEmpty())
        return command;
    if (!program.exists() && !program.isSymLink())
        why = DosboxCommand::tr("There is no such file.");
    else if (!program.isFile() || !program.isExecutable())
        why = DosboxCommand::tr("The file is not a program that can be run.");
    else if (!QFileInfo(named ? folder.absoluteFilePath(gameFolderForDosbox) : gameFolder).isDir())
        why = DosboxCommand::tr("The game's folder\n%1\ndoes not exist.")
                  .arg(quotedFullPath(gameFolder));
    else if (!named)
        why = DosboxCommand::tr(
            "DOSBox cannot open files in the game's folder\n%1:\nits name has characters "
            "that this system's language for programs without Unicode cannot show, and "
            "the folder has no short name.")
                  .arg(quotedFullPath(gameFolder));
    for (int i = 0; why.isEmpty() && i < command.configurations.size(); ++i)
        why = whyNotUsable(command.configurations.at(i));
    return command;
}

} // namespace

QString whyDosboxCannotStart(const Installation &installation)
{
    const DosboxCommand command = dosboxCommand(installation);
    return command.why.isEmpty() ? QString() : notStarted(command.program, command.why);
}

QString startDosbox(const Installation &installation, const QString &levelCodeFile)
{
    // Checked again: the files may have changed while the player was asked.
    const DosboxCommand command = dosboxCommand(installation);
    if (!command.why.isEmpty())
        return notStarted(command.program, command.why);
    QString why;
    QProcess dosbox;
    dosbox.setProgram(command.program);
    dosbox.setArguments(command.arguments);
    if (!QDir::setCurrent(installation.dosboxFolder)) {
        why = DosboxCommand::tr("The folder\n%1\ncannot be entered.")
                  .arg(quotedFullPath(installation.dosboxFolder));
    }
    // A stale copy standing where DOSBox looks, or a name that leads elsewhere, would start the
    // game without the code the player was told of.
    else if (!isSameFile(command.configurations.constLast(), levelCodeFile)) {
        why = DosboxCommand::tr(
            "The level code is in\n%1,\nbut DOSBox would read\n%2,\nwhich is another file.")
                  .arg(quotedFullPath(levelCodeFile),
                      quotedFullPath(command.configurations.constLast()));
    } else if (!dosbox.startDetached()) {
        why = dosbox.errorString();
    } else {
        return QString();
    }
    return notStarted(command.program, why);
}
