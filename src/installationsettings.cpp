#include "installationsettings.h"

#include <QFileInfo>

const QString installationSettingsPath
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Pellucor\\TORVANIQ");

namespace {

// Polish for "there is none": the game's installer writes it where it found no folder, so it is
// the installer's own word for a value it did not record, in any case.
const QString missingValue = QStringLiteral("nie ma");
const QString dosboxFolderName = QStringLiteral("DOSBOXFOLDER");
const QString gameFolderName = QStringLiteral("PATH");

// A zero character would end the program's path early, and an empty value names no folder: the
// launcher's own would stand in for it. A value not recorded is left empty.
bool takeValue(const QHash<QString, QString> &texts, const QString &name, QString *value)
{
    const QString text = texts.value(name);
    const bool recorded = !text.isEmpty() && text.compare(missingValue, Qt::CaseInsensitive) != 0
        && !text.contains(QChar(0));
    if (recorded)
        *value = text;
    return recorded;
}

} // namespace

Installation readInstallation()
{
    Installation installation;
    const QHash<QString, QString> texts
        = recordedTexts(installationSettingsPath, { dosboxFolderName, gameFolderName });
    installation.hasDosboxFolder = takeValue(texts, dosboxFolderName, &installation.dosboxFolder);
    // Taken from the folder the launcher runs in, once: the launcher enters the emulator's
    // folder to start it, after which the relative value would lead elsewhere. On Windows
    // QFileInfo goes by the system's own rules ("D:dosbox" from drive D's current folder,
    // "\\dosbox" on the current drive).
    if (installation.hasDosboxFolder && !QFileInfo(installation.dosboxFolder).isAbsolute())
        installation.dosboxFolder = QFileInfo(installation.dosboxFolder).absoluteFilePath();
    installation.hasGameFolder = takeValue(texts, gameFolderName, &installation.gameFolder);
    if (!installation.hasDosboxFolder)
        installation.missing = Installation::Missing::DosboxFolder;
    else if (!installation.hasGameFolder)
        installation.missing = Installation::Missing::GameFolder;
    return installation;
}
