#include "installationsettings.h"

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

namespace {

const QString missingValue = QStringLiteral("nie ma");
const QString dosboxFolderName = QStringLiteral("DOSBOXFOLDER");
const QString gamePathName = QStringLiteral("PATH");

// A zero character would end the program's path early. A value not recorded is left empty.
bool takeValue(const QHash<QString, QString> &texts, const QString &name, QString *value)
{
    const QString text = texts.value(name);
    const bool recorded = texts.contains(name)
        && text.compare(missingValue, Qt::CaseInsensitive) != 0 && !text.contains(QChar(0));
    if (recorded)
        *value = text;
    return recorded;
}

} // namespace

Installation readInstallation()
{
    Installation installation;
    const QHash<QString, QString> texts
        = recordedTexts(installationSettingsPath, { dosboxFolderName, gamePathName });
    installation.hasDosboxFolder = takeValue(texts, dosboxFolderName, &installation.dosboxFolder);
    installation.hasGamePath = takeValue(texts, gamePathName, &installation.gamePath);
    if (!installation.hasDosboxFolder)
        installation.missing = Installation::Missing::DosboxFolder;
    else if (!installation.hasGamePath)
        installation.missing = Installation::Missing::GamePath;
    return installation;
}
