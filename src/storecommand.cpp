#include "storecommand.h"

#include "levelcodefile.h"
#include "storereasons.h"

#include <QTextStream>

#include <utility>

const QString storeCommandOption = QStringLiteral("--store-level-code");

bool isStoreCommand(int argc, char *argv[])
{
    return argc >= 2 && storeCommandOption == QLatin1String(argv[1]);
}

QStringList storeCommandArguments(const QString &folder, const QString &code)
{
    return { storeCommandOption, folder, code };
}

int runStoreCommand(const QStringList &arguments)
{
    if (arguments.size() != 4 || arguments.at(2).isEmpty()) {
        QTextStream(stderr) << "usage: " << arguments.value(0) << ' ' << storeCommandOption
                            << " FOLDER CODE\n";
        return storeCommandUsageStatus;
    }
    return exitStatusFor(writeCodeToFile(arguments.at(2), arguments.at(3), LinkRule::FileItself));
}

int exitStatusFor(const StoreResult &result)
{
    if (result.reachesGame())
        return 0;
    if (result.outcome == StoreResult::Outcome::NoLevelCodeLine)
        return storeReason(FileError::None).exitStatus;
    return storeReason(result.error == FileError::None ? FileError::Other : result.error)
        .exitStatus;
}

StoreResult storeResultOf(int exitStatus)
{
    if (exitStatus == 0)
        return { StoreResult::Outcome::Stored, FileError::None, QString() };
    const FileError error = storeReasonOf(exitStatus);
    if (error == FileError::None)
        return { StoreResult::Outcome::NoLevelCodeLine, FileError::None, QString() };
    return { StoreResult::Outcome::NotStored, error, QString() };
}
