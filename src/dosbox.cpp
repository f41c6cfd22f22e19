#include "dosbox.h"

#include "fileaccess.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "pathtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

const QString gameConfigFileName = QStringLiteral("dosbox_zelkor.conf");

QString dosboxProgram(const QString &dosboxFolder)
{
    return dosboxFolder + QLatin1String("\\DOSBox.exe");
}

QStringList dosboxArguments(const QString &gamePath)
{
    return {
        QStringLiteral("-conf"),
        gamePath + QLatin1Char('\\') + gameConfigFileName,
        QStringLiteral("-conf"),
        gamePath + QLatin1Char('\\') + levelCodeFileName,
        QStringLiteral("-noconsole"),
        // The option and its command as two words, as DOSBox reads them.
        QStringLiteral("-c"),
        QStringLiteral("exit"),
    };
}

QString levelCodeFolder(const Installation &installation)
{
    if (!installation.hasGamePath)
        return QStringLiteral(".");
    // An emulator folder that is not recorded is empty: the launcher's own.
    return QDir(installation.dosboxFolder).absoluteFilePath(installation.gamePath);
}

ReadsVirtualStore dosboxReadsVirtualStore(const Installation &installation)
{
    if (!installation.hasDosboxFolder)
        return ReadsVirtualStore::Unknown;
    return readsVirtualStore(
        QFileInfo(dosboxProgram(installation.dosboxFolder)).absoluteFilePath());
}

namespace {

QString words(const char *text)
{
    return QCoreApplication::translate("DOSBox", text);
}

QString notStarted(const QString &program, const QString &why)
{
    return words("DOSBox could not be started from\n%1.\n\n%2").arg(quotedPath(program), why);
}

// Why the emulator's folder could not be entered.
QString whyNotEntered(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || (!info.exists() && !info.isSymLink()))
        return words("The folder\n%1\ndoes not exist.").arg(quotedFullPath(folder));
    if (!info.isDir())
        return words("%1\nis not a folder.").arg(quotedFullPath(folder));
    return words("The folder\n%1\ncannot be entered.").arg(quotedFullPath(folder));
}

// The configuration files that DOSBox is given, as it will be given them: from its own folder,
// which is the current one.
QStringList configurationFiles(const QStringList &arguments)
{
    QStringList files;
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-conf"))
            files << arguments.at(i + 1);
    }
    return files;
}

// The first of the configuration files that is not a file; empty where all are.
QString missingConfiguration(const QStringList &files)
{
    for (const QString &file : files) {
        if (!QFileInfo(file).isFile())
            return file;
    }
    return QString();
}

} // namespace

// No search of the system's path may find another program than the one checked.
QString startDosbox(const Installation &installation, const QString &levelCodeFile)
{
    const QString &gamePath = installation.gamePath;
    if (!QDir::setCurrent(installation.dosboxFolder)) {
        return notStarted(
            dosboxProgram(installation.dosboxFolder), whyNotEntered(installation.dosboxFolder));
    }
    const QString program = QFileInfo(dosboxProgram(installation.dosboxFolder)).absoluteFilePath();
    const QFileInfo file(program);
    // DOSBox takes its command line in the ANSI code page: a game folder whose name that cannot
    // hold goes by its short name, or DOSBox would open no configuration file.
    QString gamePathForDosbox;
    const bool named = pathForAnsiProgram(gamePath, &gamePathForDosbox);
    const QStringList arguments = dosboxArguments(gamePathForDosbox);
    const QStringList configurations = configurationFiles(arguments);
    QProcess dosbox;
    dosbox.setProgram(program);
    dosbox.setArguments(arguments);
    QString why;
    if (!file.exists() && !file.isSymLink())
        why = words("There is no such file.");
    else if (!file.isFile() || !file.isExecutable())
        why = words("The file is not a program that can be run.");
    else if (!QFileInfo(named ? gamePathForDosbox : gamePath).isDir())
        why = words("The game's folder\n%1\ndoes not exist.").arg(quotedFullPath(gamePath));
    else if (!named)
        why = words("DOSBox cannot open files in the game's folder\n%1:\nits name has characters "
                    "that this system's language for programs without Unicode cannot show, and "
                    "the folder has no short name.")
                  .arg(quotedFullPath(gamePath));
    else if (const QString missing = missingConfiguration(configurations); !missing.isEmpty())
        why = words("The game's file\n%1\ndoes not exist.").arg(quotedFullPath(missing));
    // A stale copy standing where DOSBox looks, or a name that leads elsewhere, would start the
    // game without the code the player was told of.
    else if (!isSameFile(configurations.constLast(), levelCodeFile))
        why = words("The level code is in\n%1,\nbut DOSBox would read\n%2,\nwhich is another file.")
                  .arg(quotedFullPath(levelCodeFile), quotedFullPath(configurations.constLast()));
    else if (!dosbox.startDetached())
        why = dosbox.errorString();
    else
        return QString();
    return notStarted(program, why);
}
