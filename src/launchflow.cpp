#include "launchflow.h"

#include "dosbox.h"
#include "elevation.h"
#include "pathtext.h"
#include "storecommand.h"
#include "storereasons.h"
#include "usedcodes.h"

#include <QFileInfo>

namespace {

// A level code as the player is shown it: in quotes, so that blanks at its ends can be seen.
QString quotedCode(const QString &code)
{
    return QStringLiteral("\u201c%1\u201d").arg(code);
}

// What the game starts with from a file that did not take the code.
QString whatTheFileGives(const QString &codeInFile)
{
    return codeInFile.isEmpty()
        ? LaunchFlow::tr("The game will start without a level code from this file.")
        : LaunchFlow::tr("The game will start with the level code %1 that the file holds now.")
              .arg(quotedCode(codeInFile));
}

// The code a file holds, as the player is told it.
QString holding(const QString &code)
{
    return code.isEmpty() ? LaunchFlow::tr("no level code")
                          : LaunchFlow::tr("the level code %1").arg(quotedCode(code));
}

LaunchFlow::Step stepTo(LaunchFlow::Step::Next next)
{
    LaunchFlow::Step step;
    step.next = next;
    return step;
}

// The question of a file that did not take the code (step.file), why not and what the game gets
// instead, in the player's words.
LaunchFlow::Step asked(LaunchFlow::Step step)
{
    step.title = LaunchFlow::tr("Level Code Not Saved");
    step.text = LaunchFlow::tr("The level code could not be saved in\n%1.\n\n%2")
                    .arg(quotedFullPath(step.file), step.why);
    if (!step.instead.isEmpty())
        step.text += QLatin1String("\n\n") + step.instead;
    return step;
}

// The box that tells the player nothing starts, and the window closes.
LaunchFlow::Step told(const QString &title, const QString &text)
{
    LaunchFlow::Step step = stepTo(LaunchFlow::Step::Next::Tell);
    step.title = title;
    step.text = text;
    return step;
}

} // namespace

CodeRead readCodeTheGameGets(
    const Installation &installation, const QString &gameFolder, QString *file)
{
    const CodeRead copy = readCodeInCopy(gameFolder);
    if (copy.error == StoreError::NotFound
        || dosboxReadsVirtualStore(installation) == ReadsVirtualStore::No) {
        *file = levelCodeFilePath(gameFolder);
        return readCodeInFile(gameFolder);
    }
    *file = levelCodeCopyPath(gameFolder);
    return copy;
}

LaunchFlow::Entry LaunchFlow::entryAtOpening(
    const Installation &installation, const QString &gameFolder)
{
    Entry entry;
    const CodeRead read = readCodeTheGameGets(installation, gameFolder, &entry.file);
    entry.code = read.code;
    entry.codeTooLongToShow = read.tooLongToShow;
    entry.note = entryNote(read, installation.hasGameFolder, QFileInfo(gameFolder).isDir());
    return entry;
}

QString LaunchFlow::entryNote(const CodeRead &read, bool gameFolderRecorded, bool gameFolderExists)
{
    if (read.error == StoreError::NotFound && !gameFolderRecorded)
        return tr("No level-code file in this folder");
    if (read.error == StoreError::NotFound && !gameFolderExists)
        return tr("The game's folder is missing");
    if (read.error == StoreError::NotFound)
        return tr("No level-code file in the game's folder");
    if (read.tooLongToShow)
        return tr("The file's level code is too long to show: it is kept");
    return QString();
}

QStringList LaunchFlow::entryNotes()
{
    const CodeRead missing { QString(), StoreError::NotFound };
    CodeRead tooLong { QString(), StoreError::None };
    tooLong.tooLongToShow = true;
    return { entryNote(missing, false, true), entryNote(missing, true, false),
        entryNote(missing, true, true), entryNote(tooLong, true, true) };
}

bool LaunchFlow::keepsCodeInFile(const Entry &opened, bool entryEdited)
{
    return opened.codeTooLongToShow && !entryEdited;
}

LaunchFlow::Calls LaunchFlow::realCalls()
{
    Calls calls;
    calls.storeInFile = [](const QString &gameFolder, const QString &code,
                            const std::function<bool()> &stillWanted) {
        return writeCodeToFile(gameFolder, code, LinkRule::FollowSafeLinks, stillWanted);
    };
    calls.copyPath = levelCodeCopyPath;
    calls.storeInCopy = writeCodeToCopy;
    calls.readCopy = readCodeInCopy;
    calls.elevationCanHelp = elevationCanHelp;
    calls.storeAsAdministrator = storeAsAdministrator;
    calls.dosboxReadsCopy = dosboxReadsVirtualStore;
    calls.whyDosboxCannotStart = whyDosboxCannotStart;
    calls.startDosbox = startDosbox;
    calls.remember = UsedCodes::remember;
    return calls;
}

LaunchFlow::LaunchFlow(const Installation &installation, const QString &gameFolder,
    const QString &code, std::function<bool()> stillWanted, Calls calls)
    : installation(installation)
    , gameFolder(gameFolder)
    , code(code)
    , stillWanted(std::move(stillWanted))
    , calls(std::move(calls))
{ }

LaunchFlow::End LaunchFlow::run(
    const std::function<Choice(const Step &question)> &ask, bool keepFileAsIs)
{
    Step step = keepFileAsIs ? keepFile() : start();
    while (step.next == Step::Next::Ask)
        step = answer(step, ask(step));
    if (step.next == Step::Next::Launch)
        step = launch();
    // Remembered once the game has been started, where the game's file holds the code now,
    // stored or held already, by this program or an administrator's run of it: the list never
    // holds the game up.
    if (!keepFileAsIs && stored.reachesGame())
        calls.remember(code);
    End end;
    end.closes = step.next != Step::Next::Stop;
    if (step.next == Step::Next::Tell) {
        end.title = step.title;
        end.text = step.text;
    }
    return end;
}

LaunchFlow::Step LaunchFlow::start()
{
    const Step before = outlook();
    stored = calls.storeInFile(gameFolder, code, stillWanted);
    if (stored.error == StoreError::Abandoned || !stillWanted())
        return {};
    why = whyNotStored(stored);
    if (before.next == Step::Next::Tell) {
        Step step = before;
        if (installation.missing == Installation::Missing::Nothing && !stored.reachesGame()) {
            step.text += QLatin1String("\n\n")
                + tr("The level code could not be saved in\n%1\neither: %2")
                      .arg(quotedFullPath(levelCodeFilePath(gameFolder)), why);
        }
        return step;
    }
    return afterFile(Step::Question::FileNotSaved);
}

LaunchFlow::Step LaunchFlow::keepFile() const
{
    return outlook();
}

LaunchFlow::Step LaunchFlow::launch() const
{
    const QString why = calls.startDosbox(installation, levelCodeFilePath(gameFolder));
    return why.isEmpty() ? stepTo(Step::Next::Started) : told(tr("DOSBox Not Started"), why);
}

LaunchFlow::Step LaunchFlow::outlook() const
{
    if (installation.missing == Installation::Missing::Nothing) {
        const QString why = calls.whyDosboxCannotStart(installation);
        return why.isEmpty() ? stepTo(Step::Next::Launch) : told(tr("DOSBox Not Started"), why);
    }
    // The titles and the words ("Error1", "Error2", "Vantrel") are the ones players of the game
    // have always been shown for a broken installation, kept letter for letter so that they and
    // the game's support recognise them: they are deliberate, not typos.
    return told(
        installation.missing == Installation::Missing::DosboxFolder ? tr("Error1") : tr("Error2"),
        tr("Vantrel installation not found."));
}

LaunchFlow::Step LaunchFlow::answer(const Step &question, Choice choice)
{
    if (choice == Choice::Cancel)
        return {};
    switch (question.question) {
    case Step::Question::FileNotSaved:
    case Step::Question::FileNotSavedAsAdministrator:
        // Launched anyway, the player's copy, which a virtualized DOSBox reads, still takes the
        // code.
        return choice == Choice::AsAdministrator ? asAdministrator() : inCopy();
    case Step::Question::CopyNotSaved:
        break;
    }
    return choice == Choice::LaunchAnyway ? stepTo(Step::Next::Launch) : Step {};
}

// Where the file did not take the code, the player chooses: to launch all the same (not where
// the game's folder or its file is missing: DOSBox cannot start on them), to store it with an
// administrator's rights where only those are missing (Windows) and have not been tried, or to
// cancel.
LaunchFlow::Step LaunchFlow::afterFile(Step::Question question)
{
    if (stored.reachesGame())
        return inCopy();
    Step step = stepTo(Step::Next::Ask);
    step.question = question;
    step.file = levelCodeFilePath(gameFolder);
    step.why = why;
    step.instead = whatTheGameGets();
    step.offerLaunch = stored.error != StoreError::NotFound;
    step.offerAdministrator = question == Step::Question::FileNotSaved
        && stored.error == StoreError::PermissionDenied && calls.elevationCanHelp();
    return asked(step);
}

// The store made again by this program run with an administrator's rights. Declined at the
// prompt, the question comes back as it was; otherwise it comes back with the run's outcome and
// without the offer, which would meet the same outcome.
LaunchFlow::Step LaunchFlow::asAdministrator()
{
    AdministratorRun run;
    const StoreResult result = calls.storeAsAdministrator(gameFolder, code, &run);
    if (!stillWanted())
        return {};
    if (run.outcome == AdministratorRun::Outcome::Declined)
        return afterFile(Step::Question::FileNotSaved);
    switch (run.outcome) {
    case AdministratorRun::Outcome::Finished: {
        // The administrator's run tells its outcome by its status alone: the code the file
        // holds is still the one read here.
        const QString codeInFile = stored.codeInFile;
        stored = result;
        stored.codeInFile = codeInFile;
        why = tr("With an administrator's rights: %1").arg(whyNotStored(stored));
        break;
    }
    case AdministratorRun::Outcome::TooLong:
        why = tr("The level code is too long to be passed to the launcher run as an "
                 "administrator: Windows passes it at most 2,048 characters, with the "
                 "launcher's path and the game's folder.");
        break;
    case AdministratorRun::Outcome::Declined:
    case AdministratorRun::Outcome::NotStarted:
        why = tr("The launcher could not be run as an administrator: %1").arg(run.why);
        break;
    }
    return afterFile(Step::Question::FileNotSavedAsAdministrator);
}

// Windows' copy of the file, where the player has one, is the player's own: it is written here
// and not by an administrator's process, which may be another account's. None is ever made,
// and none is written for a DOSBox known to read the file itself.
LaunchFlow::Step LaunchFlow::inCopy()
{
    if (calls.dosboxReadsCopy(installation) == ReadsVirtualStore::No)
        return stepTo(Step::Next::Launch);
    const StoreResult copy = calls.storeInCopy(gameFolder, code, stillWanted);
    if (copy.error == StoreError::Abandoned || !stillWanted())
        return {};
    if (copy.reachesGame() || copy.error == StoreError::NotFound)
        return stepTo(Step::Next::Launch);
    Step step = stepTo(Step::Next::Ask);
    step.question = Step::Question::CopyNotSaved;
    step.file = calls.copyPath(gameFolder);
    step.why = whyNotStored(copy);
    step.instead = whatTheFileGives(copy.codeInFile);
    step.offerLaunch = true;
    return asked(step);
}

// Why the code is not in the game's file, a missing file told apart from a missing folder.
QString LaunchFlow::whyNotStored(const StoreResult &result) const
{
    if (result.error == StoreError::NotFound && !QFileInfo(gameFolder).isDir())
        return tr("The folder\n%1\ndoes not exist.").arg(quotedFullPath(gameFolder));
    return storeReason(result.error).words;
}

// What the game will read where the game's file did not take the code: the code the file holds
// now, and, where the player has a VirtualStore copy of it, what that holds and which of the two
// DOSBox reads.
QString LaunchFlow::whatTheGameGets() const
{
    if (stored.error == StoreError::NotFound)
        return QString();
    const CodeRead copy = calls.readCopy(gameFolder);
    if (copy.error == StoreError::NotFound)
        return whatTheFileGives(stored.codeInFile);
    const ReadsVirtualStore reads = calls.dosboxReadsCopy(installation);
    if (reads == ReadsVirtualStore::No) {
        return whatTheFileGives(stored.codeInFile) + QLatin1Char(' ')
            + tr("DOSBox reads the file, not your copy of it,\n%1.")
                  .arg(quotedFullPath(calls.copyPath(gameFolder)));
    }
    QString text = tr("The file holds %1. Your own copy of it,\n%2,\nholds %3 and takes the "
                      "new code if you launch anyway.")
                       .arg(holding(stored.codeInFile), quotedFullPath(calls.copyPath(gameFolder)),
                           holding(copy.code));
    if (reads == ReadsVirtualStore::Yes) {
        text += QLatin1Char(' ')
            + tr("DOSBox reads your copy: Windows gives a 32-bit program without a manifest "
                 "your copies of protected files.");
    } else {
        text += QLatin1Char(' ')
            + tr("DOSBox reads your copy only where Windows virtualizes it (a 32-bit DOSBox "
                 "without a manifest).");
    }
    return text;
}
