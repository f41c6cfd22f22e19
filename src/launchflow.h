#ifndef LAUNCHFLOW_H
#define LAUNCHFLOW_H

#include "elevation.h"
#include "installationsettings.h"
#include "levelcodefile.h"
#include "virtualstore.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

// What a click on "Launch Game" does, step by step, and the player's words for each. Whether the
// game can start at all is decided first, from the settings read at the click. Where it can: the
// code in the game's level-code file; where only the rights to change it are missing, the same
// store made by this program run as an administrator; then the player's VirtualStore copy
// (virtualstore.h), where DOSBox may read it; then the start. Where nothing can start, the code
// is stored in the file all the same and the player is told why, with no question: no answer
// could change what happens. Each step says whether the game may start, what the player is to be
// asked or told, or that the click has ended. The window asks and shows.
class LaunchFlow
{
    Q_DECLARE_TR_FUNCTIONS(LaunchFlow)

public:
    // What the player may answer to a question.
    enum class Choice
    {
        Cancel,
        LaunchAnyway,
        AsAdministrator
    };

    // What comes next.
    struct Step
    {
        enum class Next
        {
            Launch, // the game may start: launch() starts it
            Ask, // the player is to be asked (question), with what follows
            Tell, // the player is told that nothing starts (title, text); the window closes
            Started, // DOSBox runs; the window closes
            Stop // nothing more happens: the player cancelled or closed the window
        };

        // Which question Next::Ask asks: an answer leads on from it and the store's outcome.
        enum class Question
        {
            // The game's file did not take the code; with an administrator's rights it may.
            FileNotSaved,
            // Nor did it with an administrator's rights, or they could not be had.
            FileNotSavedAsAdministrator,
            // The player's VirtualStore copy, which DOSBox may read, did not take the code.
            CopyNotSaved
        };

        Next next = Next::Stop;
        Question question = Question::FileNotSaved;
        QString file; // the file that did not take the code, by its full path
        QString why; // why not
        QString instead; // what the game gets instead, where it can be told
        bool offerLaunch = false;
        bool offerAdministrator = false;
        QString title; // what the box that asks or tells is titled
        QString text; // and what it says
    };

    // How a click ends: the window closes, after the box that tells (title and text) where there
    // is one; or it stays open, where the player cancelled or the window was closed meanwhile.
    struct End
    {
        bool closes = false;
        QString title;
        QString text;
    };

    // What the flow asks of the world outside its own rules: the stores and reads of the files,
    // the system's answers and the start. The program passes realCalls(); a test passes its own.
    struct Calls
    {
        // writeCodeToFile(), writeCodeToCopy(), readCodeInCopy(), levelCodeCopyPath()
        // (levelcodefile.h); the stores are given the flow's stillWanted, for the wait for a lock
        using Store = std::function<StoreResult(const QString &gameFolder, const QString &code,
            const std::function<bool()> &stillWanted)>;
        Store storeInFile;
        std::function<QString(const QString &gameFolder)> copyPath;
        Store storeInCopy;
        std::function<CodeRead(const QString &gameFolder)> readCopy;
        // elevationCanHelp() (elevation.h), storeAsAdministrator() (storecommand.h)
        std::function<bool()> elevationCanHelp;
        std::function<StoreResult(
            const QString &gameFolder, const QString &code, AdministratorRun *run)>
            storeAsAdministrator;
        // dosboxReadsVirtualStore(), whyDosboxCannotStart(), startDosbox() (dosbox.h)
        std::function<ReadsVirtualStore(const Installation &installation)> dosboxReadsCopy;
        std::function<QString(const Installation &installation)> whyDosboxCannotStart;
        std::function<QString(const Installation &installation, const QString &levelCodeFile)>
            startDosbox;
        // UsedCodes::remember() (usedcodes.h)
        std::function<void(const QString &code)> remember;
    };
    static Calls realCalls();

    // A store of code in the level-code file of the game's folder, gameFolder (gameFolderOf()) for
    // the installation read at the click. stillWanted is asked during and after every step that
    // may take a while (a lock waited for, the administrator's run): false ends the store there,
    // as when the window was closed.
    LaunchFlow(const Installation &installation, const QString &gameFolder, const QString &code,
        std::function<bool()> stillWanted, Calls calls = realCalls());

    // The whole click: the store in the game's file (none where keepFileAsIs: the code the file
    // holds is the one the game is to get, keepsCodeInFile()), each question, which ask shows
    // and answers, the start, and the code remembered where the game's file took it. What the
    // window then does.
    End run(const std::function<Choice(const Step &question)> &ask, bool keepFileAsIs = false);

    // What the entry shows as the window opens, for the installation read then: the code the
    // game gets, the file it is from, and where it has none to show, why.
    struct Entry
    {
        QString code;
        QString file;
        QString note;
        bool codeTooLongToShow = false;
    };
    static Entry entryAtOpening(const Installation &installation, const QString &gameFolder);
    // The entry's note for a read of the level-code file (readCodeTheGameGets()): the game's
    // folder recorded or not (the folder started in stands for it), and whether it exists.
    static QString entryNote(const CodeRead &read, bool gameFolderRecorded, bool gameFolderExists);
    // Every note the entry may show, which it is made wide enough for.
    static QStringList entryNotes();
    // Whether a click leaves the file's code as it is: a code too long for the entry stays,
    // unless the player edited the entry.
    static bool keepsCodeInFile(const Entry &opened, bool entryEdited);

private:
    // The steps run() takes, one by one. Stores the code in the game's file.
    Step start();
    // Leaves the file as it is: the code in it is the one the game is to get.
    Step keepFile() const;
    // Goes on after the player's answer to a Step::Ask.
    Step answer(const Step &question, Choice choice);
    // Starts the game after Step::Launch.
    Step launch() const;
    // Whether the game may start, as far as can be known before the store: Step::Launch, or
    // the Step::Tell that says why nothing starts.
    Step outlook() const;
    // The question about the game's file that did not take the code.
    Step afterFile(Step::Question question);
    Step inCopy();
    Step asAdministrator();
    QString whyNotStored(const StoreResult &result) const;
    QString whatTheGameGets() const;

    Installation installation;
    QString gameFolder;
    QString code;
    std::function<bool()> stillWanted;
    Calls calls;
    // What the game's file made of the code, and why not, in the player's words.
    StoreResult stored;
    QString why;
};

// The code the game reads from the level-code file of the game's folder, gameFolder: the player's
// VirtualStore copy's where there is one and the installation's DOSBox may read it, else the
// file's; *file receives which of the two. DOSBox is examined only where there is a copy.
CodeRead readCodeTheGameGets(
    const Installation &installation, const QString &gameFolder, QString *file);

#endif // LAUNCHFLOW_H
