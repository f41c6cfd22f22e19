#include "installationsettings.h"

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

namespace {

const QString missingValue = QStringLiteral("nie ma");

// A zero character would end the program's path early. A value not recorded is left empty.
bool readValue(const QString &name, QString *value)
{
    const bool recorded = recordedText(installationSettingsPath, name, value)
        && value->compare(missingValue, Qt::CaseInsensitive) != 0 && !value->contains(QChar(0));
    if (!recorded)
        value->clear();
    return recorded;
}

} // namespace

Installation readInstallation()
{
    Installation installation;
    installation.hasDosboxFolder
        = readValue(QStringLiteral("DOSBOXFOLDER"), &installation.dosboxFolder);
    installation.hasGamePath = readValue(QStringLiteral("PATH"), &installation.gamePath);
    if (!installation.hasDosboxFolder)
        installation.missing = Installation::Missing::DosboxFolder;
    else if (!installation.hasGamePath)
        installation.missing = Installation::Missing::GamePath;
    return installation;
}
