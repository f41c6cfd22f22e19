#include "storecommand.h"

#include "levelcodefile.h"

#include <QTextStream>

#include <utility>

const QString storeCommandOption = QStringLiteral("--store-level-code");

namespace {

// The exit status of each reason a file does not hold the code. The statuses are documented
// for scripts: each keeps its number.
const std::pair<int, FileError> statuses[] = {
    { 3, FileError::NotFound },
    { 4, FileError::NotRegular },
    { 5, FileError::UnsafeLink },
    { 6, FileError::Link },
    { 7, FileError::OtherNames },
    { 8, FileError::TooLarge },
    { 9, FileError::PermissionDenied },
    { 10, FileError::ReadOnly },
    { 11, FileError::NoRoom },
    { 12, FileError::SizeLimit },
    { 13, FileError::InUse },
    { 14, FileError::KeptChanging },
    { 15, FileError::Other },
    { 16, FileError::CannotHoldCode },
};
constexpr int noLevelCodeLineStatus = 2;
constexpr int otherStatus = 15;

} // namespace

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
        return noLevelCodeLineStatus;
    for (const auto &[status, error] : statuses) {
        if (error == result.error)
            return status;
    }
    return otherStatus;
}

StoreResult storeResultOf(int exitStatus)
{
    if (exitStatus == 0)
        return { StoreResult::Outcome::Stored, FileError::None, QString() };
    if (exitStatus == noLevelCodeLineStatus)
        return { StoreResult::Outcome::NoLevelCodeLine, FileError::None, QString() };
    for (const auto &[status, error] : statuses) {
        if (status == exitStatus)
            return { StoreResult::Outcome::NotStored, error, QString() };
    }
    return { StoreResult::Outcome::NotStored, FileError::Other, QString() };
}
