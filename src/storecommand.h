#ifndef STORECOMMAND_H
#define STORECOMMAND_H

#include <QStringList>

struct AdministratorRun;
struct StoreResult;

// The launcher's one mode without a window:
//     vorrisk-launcher --store-level-code FOLDER CODE
// stores CODE in FOLDER's level-code file by the rules of "Launch Game", and does nothing else.
// As it may run with an administrator's rights, it takes only the file in FOLDER under its own
// name (LinkRule::FileItself). Its exit status tells how the store went.
extern const QString storeCommandOption;

// Exit statuses besides the store's own (exitStatusFor()).
constexpr int storeCommandUsageStatus = 1;

// Whether main()'s arguments ask for the mode: its option, in ASCII, comes first.
bool isStoreCommand(int argc, char *argv[]);
QStringList storeCommandArguments(const QString &folder, const QString &code);
// Runs the mode with the program's arguments (the program's name first), which must all be
// text; the exit status. A failure is told on standard error, in one line.
int runStoreCommand(const QStringList &arguments, bool allText = true);

// 0 where the file holds the code; else a status of its own for each reason it does not.
int exitStatusFor(const StoreResult &result);
// How a store went, by the exit status of the mode that made it; codeInFile is left null.
StoreResult storeResultOf(int exitStatus);

// The store of code in folder's level-code file made by this mode, run with an administrator's
// rights (runAsAdministrator(), elevation.h) and waited for: *run tells how the run went, and
// where it finished, the result is the store it made (by its exit status).
StoreResult storeAsAdministrator(const QString &folder, const QString &code, AdministratorRun *run);

#endif // STORECOMMAND_H
