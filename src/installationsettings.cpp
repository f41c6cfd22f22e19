#include "installationsettings.h"

#include "levelcodefile.h"
#include "platform.h"

#include <QDir>
#include <QSettings>

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

const QString gameConfigFileName = QStringLiteral("dosbox_zelkor.conf");

namespace {

const QString missingValue = QStringLiteral("nie ma");

// A value counts as recorded only as one text: the settings store may hold a list or a number
// under the name, which would make some other folder of it; and a zero character would end the
// program's path early.
bool readValue(const QSettings &settings, const QString &name, QString *value)
{
    const QVariant stored = settings.value(name, missingValue);
    if (stored.userType() != QMetaType::QString)
        return false;
    if (stored.toString().compare(missingValue, Qt::CaseInsensitive) == 0)
        return false;
    return recordedText(settings, name, value) && !value->contains(QChar(0));
}

} // namespace

Installation readInstallation()
{
    Installation installation;
    const std::unique_ptr<QSettings> settings = openInstallationSettings(installationSettingsPath);
    if (settings) {
        installation.hasDosboxFolder
            = readValue(*settings, QStringLiteral("DOSBOXFOLDER"), &installation.dosboxFolder);
        installation.hasGamePath
            = readValue(*settings, QStringLiteral("PATH"), &installation.gamePath);
    }
    if (!installation.hasDosboxFolder)
        installation.missing = Installation::Missing::DosboxFolder;
    else if (!installation.hasGamePath)
        installation.missing = Installation::Missing::GamePath;
    return installation;
}

QString levelCodeFolder(const Installation &installation)
{
    if (!installation.hasGamePath)
        return QStringLiteral(".");
    // An empty or unrecorded emulator folder is the launcher's own.
    const QString from = installation.hasDosboxFolder ? installation.dosboxFolder : QString();
    return QDir(from).absoluteFilePath(installation.gamePath);
}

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
