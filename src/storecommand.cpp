#include "storecommand.h"

#include "elevation.h"
#include "errorline.h"
#include "levelcodefile.h"
#include "pathtext.h"
#include "storereasons.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// The mode's own lines; the reasons a store fails are the window's (storereasons.h).
struct StoreCommand
{
    Q_DECLARE_TR_FUNCTIONS(StoreCommand)
};

} // namespace

const QString storeCommandOption = QStringLiteral("--store-level-code");

bool isStoreCommand(int argc, char *argv[])
{
    return argc >= 2 && storeCommandOption == QLatin1String(argv[1]);
}

QStringList storeCommandArguments(const QString &folder, const QString &code)
{
    return { storeCommandOption, folder, code };
}

int runStoreCommand(const QStringList &arguments, bool allText)
{
    if (arguments.size() != 4 || arguments.at(2).isEmpty()) {
        writeErrorLine(StoreCommand::tr("usage: %1 %2 FOLDER CODE")
                           .arg(pathOnOneLine(arguments.value(0)), storeCommandOption));
        return storeCommandUsageStatus;
    }
    // A code is stored as given or not at all: never with its bytes replaced, never cut.
    if (!allText) {
        writeErrorLine(StoreCommand::tr("The folder or the level code is not text in this "
                                        "system's encoding; nothing was stored."));
        return storeCommandUsageStatus;
    }
    if (arguments.at(3).size() > maxCodeLength) {
        writeErrorLine(
            StoreCommand::tr("The level code is longer than %1 characters; nothing was stored.")
                .arg(maxCodeLength));
        return storeCommandUsageStatus;
    }
    // The entry's rule: the game would read another code than the one stored.
    if (!isLevelCode(arguments.at(3))) {
        writeErrorLine(StoreCommand::tr("The level code is not one word (it holds a blank or a "
                                        "line break); nothing was stored."));
        return storeCommandUsageStatus;
    }
    const QString &folder = arguments.at(2);
    const StoreResult result = writeCodeToFile(folder, arguments.at(3), LinkRule::FileItself);
    const int status = exitStatusFor(result);
    if (status != 0) {
        writeErrorLine(pathOnOneLine(levelCodeFilePath(folder)) + QLatin1String(": ")
            + storeReason(result.error).words);
    }
    return status;
}

int exitStatusFor(const StoreResult &result)
{
    if (result.reachesGame())
        return 0;
    // A result that did not reach the game yet names no error would otherwise get None's status 0
    // and read as success; as Other it gives 15.
    return storeReason(result.error == StoreError::None ? StoreError::Other : result.error)
        .exitStatus;
}

StoreResult storeResultOf(int exitStatus)
{
    if (exitStatus == 0)
        return { StoreResult::Outcome::Stored, StoreError::None, QString() };
    // Statuses without a row, such as storeCommandUsageStatus (1), come back as Other.
    return { StoreResult::Outcome::NotStored, storeReasonOf(exitStatus), QString() };
}

StoreResult storeAsAdministrator(const QString &folder, const QString &code, AdministratorRun *run)
{
    // The folder as the administrator's process must find it, whatever its own is.
    *run = runAsAdministrator(storeCommandArguments(QDir(folder).absolutePath(), code));
    // Without a finished run there is no exit status to trust; the caller tells that case from a
    // failed store by run->outcome.
    if (run->outcome == AdministratorRun::Outcome::Finished)
        return storeResultOf(run->exitStatus);
    return { StoreResult::Outcome::NotStored, StoreError::Other, QString() };
}
