#ifndef GAMESTORE_H
#define GAMESTORE_H

#include "installationsettings.h"
#include "levelcodefile.h"

#include <QString>

#include <functional>

// The store a click on "Launch Game" makes, step by step, and the player's words for each: the
// code in the game's level-code file; where only the rights to change it are missing, the same
// store made by this program run as an administrator; then the player's VirtualStore copy
// (virtualstore.h), where DOSBox may read it. Each step says whether the game may start, or what
// the player is to be asked, or that the store has ended. The window asks and shows.
class GameStore
{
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
            Launch, // the game may start
            Ask, // the player is to be asked, with what follows
            Stop // nothing more happens: the player cancelled or closed the window
        };

        Next next = Next::Stop;
        QString file; // the file that did not take the code, by its full path
        QString why; // why not
        QString instead; // what the game gets instead, where it can be told
        bool offerLaunch = false;
        bool offerAdministrator = false;
    };

    // A store of code in the level-code file of folder (levelCodeFolder()) for the installation
    // read at the click. goOn is asked after every step that may take a while (a lock waited
    // for, the administrator's run): false ends the store there, as when the window was closed.
    GameStore(const Installation &installation, const QString &folder, const QString &code,
        std::function<bool()> goOn);

    // Stores the code in the game's file.
    Step start();
    // Goes on after the player's answer to the last Step::Ask.
    Step answer(Choice choice);

private:
    Step afterFile();
    Step inCopy();
    Step asAdministrator();
    QString whyNotStored(const StoreResult &result) const;
    QString whatTheGameGets() const;

    Installation installation;
    QString folder;
    QString code;
    std::function<bool()> goOn;
    StoreResult stored;
    QString why;
    bool administratorMayHelp = false;
    bool askedAboutCopy = false;
};

// The code the game reads from the level-code file of folder: the player's VirtualStore copy's
// where there is one and the installation's DOSBox may read it, else the file's. DOSBox is
// examined only where there is a copy.
CodeRead readCodeTheGameGets(const Installation &installation, const QString &folder);

#endif // GAMESTORE_H
