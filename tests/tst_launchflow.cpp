/*
 * Drives LaunchFlow through rows of scripted surroundings and checks both what the player is asked
 * or told and which changing calls are made, in order. Each row of click_data() pairs a World with
 * the expected steps and calls; click() turns that World into the callbacks handed to LaunchFlow,
 * answers its questions from the row and records the two lists. The callbacks write no file and
 * start no process: they return what the row holds. The typed code is 77, while an old code is 12
 * in the game's file and 1111 in the copy, so a text that quotes the wrong source fails its row.
 * Two smaller tables check the static helpers entryNote() and keepsCodeInFile().
 */
#include "launchflow.h"
#include "storecommand.h"
#include "testsupport.h"

#include <QtTest>

namespace {

using Choice = LaunchFlow::Choice;

// What the world outside the flow's rules does in one row: how the stores go, what the system
// answers, and what the player chooses, in turn. Each row builds its own from World(), which
// stores nothing, by the setters below.
struct World
{
    // Goes into the Installation given to the flow. Where a folder is missing from the record, the
    // rows expect Error1 or Error2 in place of any question.
    Installation::Missing missing = Installation::Missing::Nothing;
    QString whyNotStart; // whyDosboxCannotStart(): empty where DOSBox can start
    QString whyNotStarted; // startDosbox(): empty where it started
    // The default is a failed store, so a row that expects the code to reach the file has to say
    // so with storing().
    StoreResult file { StoreResult::Outcome::NotStored, StoreError::Other, QString() };
    bool elevationHelps = false;
    // Consumed from the front, one per run the flow makes, so a row that lets the player try twice
    // needs two entries.
    QList<AdministratorRun> runs; // each run as an administrator, in turn
    // Decides whether the copy counts at all: with No, the flow must leave the copy alone whatever
    // the two fields below hold.
    ReadsVirtualStore reads = ReadsVirtualStore::No;
    CodeRead copy { QString(), StoreError::NotFound }; // what the copy holds
    StoreResult copyStore { StoreResult::Outcome::NotStored, StoreError::NotFound, QString() };
    // Must hold exactly as many choices as the flow asks questions; click() fails a row with too
    // few as well as one with some left over.
    QList<Choice> answers;
    // The player closes the window while the game's file is waited for.
    bool closedDuringTheWait = false;
    // The file's code is too long for the entry, and the player typed none.
    bool keepFileAsIs = false;

    // Like the setters after it, this changes a copy and returns it, so calls chain in any order
    // and each touches only its own fields. World().storing(stored77()).closedWhileWaiting() keeps
    // the stored result and adds the closed window.
    World storing(const StoreResult &result) const
    {
        World world = *this;
        world.file = result;
        return world;
    }
    // Called without runs, it says that elevation would help but that the row expects no
    // administrator's run, as where the disk is full and the button must stay away.
    World elevationHelping(QList<AdministratorRun> runsInTurn = {}) const
    {
        World world = *this;
        world.elevationHelps = true;
        world.runs = std::move(runsInTurn);
        return world;
    }
    // Sets the three together because they only matter together: who reads the copy, which code it
    // holds before the click, and how a store into it ends.
    World withCopy(
        ReadsVirtualStore dosboxReads, const CodeRead &held, const StoreResult &store) const
    {
        World world = *this;
        world.reads = dosboxReads;
        world.copy = held;
        world.copyStore = store;
        return world;
    }
    World answering(QList<Choice> choices) const
    {
        World world = *this;
        world.answers = std::move(choices);
        return world;
    }
    // Known before any start is tried, so rows using this expect no "start" among the calls.
    // Compare failingToStart(), where the start is made and then reports a reason.
    World notStarting(const QString &why) const
    {
        World world = *this;
        world.whyNotStart = why;
        return world;
    }
    World failingToStart(const QString &why) const
    {
        World world = *this;
        world.whyNotStarted = why;
        return world;
    }
    // Rows using this also store with NotFound, and expect that failure to go unmentioned in the
    // box.
    World without(Installation::Missing recorded) const
    {
        World world = *this;
        world.missing = recorded;
        return world;
    }
    World closedWhileWaiting() const
    {
        World world = *this;
        world.closedDuringTheWait = true;
        return world;
    }
    World keepingTheFile() const
    {
        World world = *this;
        world.keepFileAsIs = true;
        return world;
    }
};

// The flow is built with this folder, and click() checks that it comes back unchanged in the store
// and as the start of the path DOSBox is given.
const QString folder = QStringLiteral("/games/zelkor");
const QString copyPath = QStringLiteral("/copies/zelkor/dosbox_zelkor_vorrisk.conf");

// codeInFile is the code the file still holds after the refusal, which the question quotes. Left
// empty, as for a missing folder, the expected question has no sentence about a code the game will
// start with.
StoreResult notStored(StoreError error, const QString &codeInFile = QString())
{
    return { StoreResult::Outcome::NotStored, error, codeInFile };
}

// The store of "77" as the game's file takes it.
StoreResult stored77()
{
    return { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
}

// exitStatus counts only with Outcome::Finished, where the administrator callback in click() reads
// it; the -1 for other outcomes is never looked at there. The rows give a reason only with
// NotStarted.
AdministratorRun run(
    AdministratorRun::Outcome outcome, int exitStatus = -1, const QString &why = QString())
{
    AdministratorRun run;
    run.outcome = outcome;
    run.exitStatus = exitStatus;
    run.why = why;
    return run;
}

// A step as the player meets it: which question, as the box asks it, with the buttons besides
// Cancel; the box that tells; or how the click ended.
QString seen(const LaunchFlow::Step &step)
{
    // Flattens a step into one string, so that a whole exchange compares as a list and a failure
    // shows the text that differed.
    switch (step.next) {
    case LaunchFlow::Step::Next::Ask: {
        QStringList buttons;
        if (step.offerLaunch)
            buttons << QStringLiteral("Launch Anyway");
        // Appended after Launch Anyway, so a question with both buttons ends in "Launch Anyway,
        // Save as Administrator". The rows depend on this order.
        if (step.offerAdministrator)
            buttons << QStringLiteral("Save as Administrator");
        QString question;
        // The kind of question is part of the string because two questions can share a title and
        // nearly all their text, as the ones before and after an administrator's run do.
        switch (step.question) {
        case LaunchFlow::Step::Question::FileNotSaved:
            question = QStringLiteral("the file");
            break;
        case LaunchFlow::Step::Question::FileNotSavedAsAdministrator:
            question = QStringLiteral("the file as administrator");
            break;
        case LaunchFlow::Step::Question::CopyNotSaved:
            question = QStringLiteral("the copy");
            break;
        }
        // With no button to offer, the join is empty and the string ends in "| " with its trailing
        // space; the row for a missing folder expects just that. The four values go in by one
        // arg() call, so a percent sign followed by a digit in a path or text is not filled in
        // again.
        return QStringLiteral("ask about %1: %2 | %3 | %4")
            .arg(question, step.title, step.text, buttons.join(QStringLiteral(", ")));
    }
    // The same form click() gives to an end that carries a title, so both read alike in the
    // expected steps.
    case LaunchFlow::Step::Next::Tell:
        return QStringLiteral("tell: %1 | %2").arg(step.title, step.text);
    case LaunchFlow::Step::Next::Started:
        return QStringLiteral("started");
    case LaunchFlow::Step::Next::Launch:
        return QStringLiteral("launch");
    case LaunchFlow::Step::Next::Stop:
        break;
    }
    return QStringLiteral("stop");
}

} // namespace

// QTest::addColumn() and QFETCH need the type known to Qt's meta-type system. The macro
// specializes a Qt template, so it stands outside the unnamed namespace and ahead of the first
// use.
Q_DECLARE_METATYPE(World)
Q_DECLARE_METATYPE(StoreError)

class TestLaunchFlow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each test slot once per row of the table that the slot of the same name with
    // _data fills, so the pairs must keep matching names.
    void click_data();
    void click();
    void entryNote_data();
    void entryNote();
    void keepsCodeInFile_data();
    void keepsCodeInFile();
};

// Column names and types here must match the QFETCH lines in click(). A step is a string as seen()
// writes it, or the end of the click; a call is the word its callback records.
void TestLaunchFlow::click_data()
{
    QTest::addColumn<World>("world");
    // What the player meets, step by step, and the calls that change something, in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");

    // Filled into the one expected text that is built with arg(); the other rows spell the path
    // out in full, so a change to the folder or file name has to be made in those texts too.
    const QString file = QStringLiteral("/games/zelkor/dosbox_zelkor_vorrisk.conf");
    const QString denied
        = QStringLiteral("You are not allowed to change the file (permission denied).");
    const QString holds12
        = QStringLiteral("The game will start with the level code \u201c12\u201d that the file "
                         "holds now.");
    // The texts are written out whole, not built from LaunchFlow's own parts, so a changed
    // wording, line break or quotation mark in the flow fails the rows.
    const QString askDenied = QStringLiteral(
        "ask about the file: Level Code Not Saved | The level code could not be saved in\n"
        "\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d.\n\nYou are not allowed to change "
        "the file (permission denied).\n\nThe game will start with the level code \u201c12\u201d "
        "that the file holds now. | Launch Anyway");
    // Differs from askDenied only in the last button, which is there when elevation can help.
    const QString askDeniedOrAdministrator = QStringLiteral(
        "ask about the file: Level Code Not Saved | The level code could not be saved in\n"
        "\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d.\n\nYou are not allowed to change "
        "the file (permission denied).\n\nThe game will start with the level code \u201c12\u201d "
        "that the file holds now. | Launch Anyway, Save as Administrator");
    const QString started = QStringLiteral("started");
    const QString stop = QStringLiteral("stop");
    // The order matters as much as the members: the store comes before the start, since DOSBox is
    // to find the new code in the file when it runs.
    const QStringList fileThenStart { QStringLiteral("file"), QStringLiteral("start") };
    // A code the game's file took is remembered once the game has started.
    const QStringList startedAndRemembered
        = fileThenStart + QStringList { QStringLiteral("remember") };
    using Outcome = AdministratorRun::Outcome;
    // The refusal carries 12, the file's old code, while the player typed 77. A question that
    // quoted the typed code as the one the game starts with would fail.
    const StoreResult denied12 = notStored(StoreError::PermissionDenied, QStringLiteral("12"));

    QTest::newRow("stored: the game starts")
        << World().storing(stored77()) << QStringList { started } << startedAndRemembered;

    // The store ends where the wait does: nothing is asked, told, started or remembered.
    QTest::newRow("window closed while the file is waited for: nothing more")
        << World().storing(stored77()).closedWhileWaiting() << QStringList { stop }
        << QStringList { QStringLiteral("file") };

    // AlreadyStored counts as success even though it comes with PermissionDenied: the outcome
    // decides, not the error. The row lets elevation help, so a flow that looked at the error
    // first would ask and fail here.
    QTest::newRow("held already by a file that cannot change: no question")
        << World()
               .storing({ StoreResult::Outcome::AlreadyStored, StoreError::PermissionDenied,
                   QStringLiteral("77") })
               .elevationHelping()
        << QStringList { started } << startedAndRemembered;

    // Status 0 goes through storeResultOf() and must come out as a success, after which the flow
    // goes on as if the first store had worked: it starts the game and remembers the code.
    QTest::newRow("permission denied: Save as Administrator, stored")
        << World()
               .storing(denied12)
               .elevationHelping({ run(Outcome::Finished, 0) })
               .answering({ Choice::AsAdministrator })
        << QStringList { askDeniedOrAdministrator, started }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator"),
               QStringLiteral("start"), QStringLiteral("remember") };

    // Declining is no failure to report. The second question equals the first, button included,
    // and the file is not tried again in between: "file" stands once in the calls.
    QTest::newRow("declined at the prompt: asked again, as before")
        << World()
               .storing(denied12)
               .elevationHelping({ run(Outcome::Declined) })
               .answering({ Choice::AsAdministrator, Choice::Cancel })
        << QStringList { askDeniedOrAdministrator, askDeniedOrAdministrator, stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator") };

    // The run's status passes through storeResultOf(), which gets no code; the second question
    // still names 12, so the flow has to carry that over from the first store. Once a run has
    // failed, the button is gone. The game then starts without the code being remembered.
    QTest::newRow("the administrator's run failed: asked without the button")
        << World()
               .storing(denied12)
               .elevationHelping({ run(Outcome::Finished, 9) })
               .answering({ Choice::AsAdministrator, Choice::LaunchAnyway })
        << QStringList { askDeniedOrAdministrator,
               QStringLiteral("ask about the file as administrator: Level Code Not Saved | The "
                              "level code could not be saved in\n\u201c/games/zelkor/dosbox_"
                              "zelkor_vorrisk.conf\u201d.\n\nWith an administrator's rights: You "
                              "are not allowed to change the file (permission denied).\n\nThe "
                              "game will start with the level code \u201c12\u201d that the file "
                              "holds now. | Launch Anyway"),
               started }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator"),
               QStringLiteral("start") };

    // The reason comes from the outcome of the run itself, not from a store result, as the
    // callback returns only a plain failure for any outcome but Finished.
    QTest::newRow("a code too long for the administrator's run: told, no button")
        << World()
               .storing(denied12)
               .elevationHelping({ run(Outcome::TooLong) })
               .answering({ Choice::AsAdministrator, Choice::Cancel })
        << QStringList { askDeniedOrAdministrator,
               QStringLiteral("ask about the file as administrator: Level Code Not Saved | The "
                              "level code could not be saved in\n\u201c/games/zelkor/dosbox_"
                              "zelkor_vorrisk.conf\u201d.\n\nThe level code is too long to be "
                              "passed to the launcher run as an administrator: Windows passes it "
                              "at most 2,048 characters, with the launcher's path and the game's "
                              "folder.\n\nThe game will start with the level code \u201c12\u201d "
                              "that the file holds now. | Launch Anyway"),
               stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator") };

    // Launched anyway, with the code the file holds: the typed one is not remembered.
    QTest::newRow("permission denied, elevated already: no button, launched anyway")
        << World().storing(denied12).answering({ Choice::LaunchAnyway })
        << QStringList { askDenied, started } << fileThenStart;

    // elevationHelping() is set on purpose: an administrator's rights make no room on a disk, so
    // the error has to hold the button back even where elevation is possible.
    QTest::newRow("a full disk: no button, cancelled")
        << World()
               .storing(notStored(StoreError::NoRoom, QStringLiteral("12")))
               .elevationHelping()
               .answering({ Choice::Cancel })
        << QStringList { QStringLiteral(
                             "ask about the file: Level Code Not Saved | The level code could not "
                             "be saved in\n\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d."
                             "\n\nThe disk is full.\n\nThe game will start with the level code "
                             "\u201c12\u201d that the file holds now. | Launch Anyway"),
               stop }
        << QStringList { QStringLiteral("file") };

    // The expected string ends in an empty list of buttons. Without the folder there is no file to
    // start the game with, so launching anyway is not offered, and no code is quoted because none
    // was read.
    QTest::newRow("no folder: only Cancel")
        << World().storing(notStored(StoreError::NotFound)).answering({ Choice::Cancel })
        << QStringList { QStringLiteral(
                             "ask about the file: Level Code Not Saved | The level code could not "
                             "be saved in\n\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d."
                             "\n\nThe folder\n\u201c/games/zelkor\u201d\ndoes not exist. | "),
               stop }
        << QStringList { QStringLiteral("file") };

    // A third code, different from both 12 and 77, so that the texts show whether the flow names
    // the file's code or the copy's.
    const CodeRead copy1111 { QStringLiteral("1111"), StoreError::None };
    const QString askAboutCopy = QStringLiteral(
        "ask about the copy: Level Code Not Saved | The level code could not be saved in\n"
        "\u201c/copies/zelkor/dosbox_zelkor_vorrisk.conf\u201d.\n\nYou are not allowed to "
        "change the file (permission denied).\n\nThe game will start with the level code "
        "\u201c1111\u201d that the file holds now. | Launch Anyway");
    // The copy is written after the game's file and before the start, because the DOSBox of this
    // row reads the copy and would otherwise run with 1111.
    QTest::newRow("a copy DOSBox reads takes the code too")
        << World().storing(stored77()).withCopy(ReadsVirtualStore::Yes, copy1111, stored77())
        << QStringList { started }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"), QStringLiteral("start"),
               QStringLiteral("remember") };

    // The game's file took the code: it is remembered though the player cancelled.
    QTest::newRow("the copy refuses the code: asked about the copy")
        << World()
               .storing(stored77())
               .withCopy(ReadsVirtualStore::Yes, copy1111,
                   notStored(StoreError::PermissionDenied, QStringLiteral("1111")))
               .answering({ Choice::Cancel })
        << QStringList { askAboutCopy, stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"),
               QStringLiteral("remember") };

    // The counterpart of the row above it: the same refusal, but the start now comes between the
    // copy and the remembering. What decides about remembering is that the game's file took the
    // code, not the copy.
    QTest::newRow("the copy refuses the code: launched anyway")
        << World()
               .storing(stored77())
               .withCopy(ReadsVirtualStore::Yes, copy1111,
                   notStored(StoreError::PermissionDenied, QStringLiteral("1111")))
               .answering({ Choice::LaunchAnyway })
        << QStringList { askAboutCopy, started }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"), QStringLiteral("start"),
               QStringLiteral("remember") };

    // Refused the administrator's rights, then launched anyway: the copy, which a virtualized
    // DOSBox reads, takes the code.
    QTest::newRow("no administrator's run, launched anyway: the copy takes the code")
        << World()
               .storing(denied12)
               .elevationHelping(
                   { run(Outcome::NotStarted, -1, QStringLiteral("no such program")) })
               .withCopy(ReadsVirtualStore::Yes, copy1111, stored77())
               .answering({ Choice::AsAdministrator, Choice::LaunchAnyway })
        << QStringList { QStringLiteral(
                             "ask about the file: Level Code Not Saved | The level code could not "
                             "be saved in\n\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d."
                             "\n\nYou are not allowed to change the file (permission denied).\n\n"
                             "The file holds the level code \u201c12\u201d. Your own copy of it,\n"
                             "\u201c/copies/zelkor/dosbox_zelkor_vorrisk.conf\u201d,\nholds the "
                             "level code \u201c1111\u201d and takes the new code if you launch "
                             "anyway. DOSBox reads your copy: Windows gives a 32-bit program "
                             "without a manifest your copies of protected files. | Launch Anyway, "
                             "Save as Administrator"),
               QStringLiteral(
                   "ask about the file as administrator: Level Code Not Saved | The level code "
                   "could not be saved in\n\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d.\n"
                   "\nThe launcher could not be run as an administrator: no such program\n\nThe "
                   "file holds the level code \u201c12\u201d. Your own copy of it,\n\u201c/copies/"
                   "zelkor/dosbox_zelkor_vorrisk.conf\u201d,\nholds the level code "
                   "\u201c1111\u201d "
                   "and takes the new code if you launch anyway. DOSBox reads your copy: Windows "
                   "gives a 32-bit program without a manifest your copies of protected files. | "
                   "Launch Anyway"),
               started }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator"),
               QStringLiteral("copy"), QStringLiteral("start") };

    // The copy is set to refuse the code, so any attempt to write it would show twice: as "copy"
    // among the calls and as a question this row has no answer for.
    QTest::newRow("a DOSBox that reads the file itself: the copy is left alone")
        << World()
               .storing(stored77())
               .withCopy(ReadsVirtualStore::No, copy1111,
                   notStored(StoreError::PermissionDenied, QStringLiteral("1111")))
        << QStringList { started } << startedAndRemembered;

    // The copy is written only after the player chose to launch, which is why the question speaks
    // of it as still holding 1111. The code is not remembered, since the game's file itself
    // refused it.
    QTest::newRow("not stored, a copy DOSBox reads: both told, the copy takes the code")
        << World()
               .storing(denied12)
               .withCopy(ReadsVirtualStore::Yes, copy1111, stored77())
               .answering({ Choice::LaunchAnyway })
        << QStringList { QStringLiteral(
                             "ask about the file: Level Code Not Saved | The level code could not "
                             "be saved in\n\u201c/games/zelkor/dosbox_zelkor_vorrisk.conf\u201d."
                             "\n\nYou are not allowed to change the file (permission denied).\n\n"
                             "The file holds the level code \u201c12\u201d. Your own copy of it,\n"
                             "\u201c/copies/zelkor/dosbox_zelkor_vorrisk.conf\u201d,\nholds the "
                             "level code \u201c1111\u201d and takes the new code if you launch "
                             "anyway. DOSBox reads your copy: Windows gives a 32-bit program "
                             "without a manifest your copies of protected files. | Launch Anyway"),
               started }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"), QStringLiteral("start") };

    const QString missing = QStringLiteral("DOSBox.exe is missing.");
    // That DOSBox cannot start does not stop the store: the code goes into the file and is
    // remembered, and only then is the player told.
    QTest::newRow("nothing can start: stored, told, nothing asked")
        << World().notStarting(missing).storing(stored77()).elevationHelping()
        << QStringList { QStringLiteral("tell: DOSBox Not Started | DOSBox.exe is missing.") }
        << QStringList { QStringLiteral("file"), QStringLiteral("remember") };

    // One box tells both faults, the start first and the store after it with "either". No question
    // is asked although elevation could help, as there is no launch to decide on.
    QTest::newRow("nothing can start, nor stored: both told, no Save as Administrator")
        << World().notStarting(missing).storing(denied12).elevationHelping()
        << QStringList { QStringLiteral(
               "tell: DOSBox Not Started | DOSBox.exe is missing.\n\nThe "
               "level code could not be saved in\n\u201c%1\u201d\neither: %2")
                             .arg(file, denied) }
        << QStringList { QStringLiteral("file") };

    // The store is still tried, as the "file" call shows, but its failure is left out of the box.
    QTest::newRow("no emulator folder recorded: Error1 alone")
        << World()
               .without(Installation::Missing::DosboxFolder)
               .storing(notStored(StoreError::NotFound))
        << QStringList { QStringLiteral("tell: Error1 | Vantrel installation not found.") }
        << QStringList { QStringLiteral("file") };

    QTest::newRow("no game folder recorded: Error2 alone")
        << World()
               .without(Installation::Missing::GameFolder)
               .storing(notStored(StoreError::NotFound))
        << QStringList { QStringLiteral("tell: Error2 | Vantrel installation not found.") }
        << QStringList { QStringLiteral("file") };

    // The start was made and failed, so "start" is among the calls, and the code is remembered all
    // the same because the file had taken it.
    QTest::newRow("DOSBox does not start after all: told")
        << World()
               .storing(stored77())
               .failingToStart(QStringLiteral("The program could not be started."))
        << QStringList { QStringLiteral(
               "tell: DOSBox Not Started | The program could not be started.") }
        << startedAndRemembered;

    // The file holds a code too long for the entry, and the player typed none: the file is left
    // as it is, and nothing is remembered.
    QTest::newRow("a code too long to show, untouched: the file left, the game started")
        << World().keepingTheFile() << QStringList { started }
        << QStringList { QStringLiteral("start") };
    // With nothing stored, started or remembered, the list of calls is empty; the box is all that
    // comes of the click.
    QTest::newRow("a code too long to show, untouched, nothing can start: told")
        << World().keepingTheFile().notStarting(missing)
        << QStringList { QStringLiteral("tell: DOSBox Not Started | DOSBox.exe is missing.") }
        << QStringList();
}

void TestLaunchFlow::click()
{
    // The fetched World is the test's own copy, so taking answers and runs off its lists below
    // leaves the table as it was.
    QFETCH(World, world);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);

    // Records only the calls that change something. The questions the flow puts to its
    // surroundings, such as elevationCanHelp, are not recorded, so the flow may ask them as often
    // as it likes without failing a row.
    QStringList made;
    // Stands for the window. The flow gets it through the predicate passed to its constructor, and
    // the file's store below turns it false in mid-wait.
    bool shown = true;
    LaunchFlow::Calls outside;
    // The wait for the file's lock asks whether the store is still wanted, as the real one does.
    outside.storeInFile
        = [&](const QString &in, const QString &code, const std::function<bool()> &stillWanted) {
              // Recorded before the wait is given up, so an abandoned store still counts as one
              // "file" call.
              made << QStringLiteral("file");
              if (world.closedDuringTheWait) {
                  shown = false;
                  // Only if the flow passes on a predicate that sees the closed window does the
                  // store end as Abandoned. If it did not, the row's stored result would be
                  // returned and the flow would go on to start the game, which the row does not
                  // expect.
                  if (!stillWanted())
                      return notStored(StoreError::Abandoned, QStringLiteral("12"));
              }
              // A wrong folder or code turns into a plain failure, so the arguments are checked
              // without an assertion: a row that expects a success then meets a question.
              return in == folder && code == QLatin1String("77") ? world.file
                                                                 : notStored(StoreError::Other);
          };
    outside.copyPath = [](const QString &) { return copyPath; };
    outside.readCopy = [&](const QString &) { return world.copy; };
    outside.storeInCopy = [&](const QString &, const QString &code, const std::function<bool()> &) {
        made << QStringLiteral("copy");
        return code == QLatin1String("77") ? world.copyStore : notStored(StoreError::Other);
    };
    outside.elevationCanHelp = [&] { return world.elevationHelps; };
    outside.storeAsAdministrator = [&](const QString &, const QString &code,
                                       AdministratorRun *run) {
        // The outcome goes back through the pointer and the store's result through the return
        // value; the flow needs both to tell a declined prompt from a failed run.
        made << QStringLiteral("administrator");
        *run = world.runs.isEmpty() ? AdministratorRun() : world.runs.takeFirst();
        // The exit status means something only for a run that finished, so other outcomes return
        // before it is read.
        if (code != QLatin1String("77") || run->outcome != AdministratorRun::Outcome::Finished)
            return notStored(StoreError::Other);
        // The real translation from exit status to result is used here, so these rows test it
        // along with the flow.
        return storeResultOf(run->exitStatus);
    };
    outside.dosboxReadsCopy = [&](const Installation &) { return world.reads; };
    outside.whyDosboxCannotStart = [&](const Installation &) { return world.whyNotStart; };
    // Returns an empty string for a start that worked. Given any path but the game's own file, it
    // returns "another file", which then turns up in the box's text and fails the row. This holds
    // for rows with a copy too: DOSBox is always handed the path in the game's folder.
    outside.startDosbox = [&](const Installation &, const QString &levelCodeFile) {
        made << QStringLiteral("start");
        return levelCodeFile == folder + QLatin1String("/dosbox_zelkor_vorrisk.conf")
            ? world.whyNotStarted
            : QStringLiteral("another file");
    };
    // A code other than 77 is added to the recorded word, so remembering 12 would read "remember
    // 12" and match no row.
    outside.remember = [&](const QString &code) {
        made << (code == QLatin1String("77") ? QStringLiteral("remember")
                                             : QStringLiteral("remember ") + code);
    };

    Installation installation;
    installation.missing = world.missing;
    // The callbacks hold references to this function's locals, so the flow must not be run after
    // they are gone; here it ends with them.
    LaunchFlow flow(
        installation, folder, QStringLiteral("77"), [&shown] { return shown; }, outside);
    // The same call the window makes, the row's player answering.
    QStringList met;
    // Noted in a flag because QVERIFY2 leaves by a plain return, which a callback that has to
    // return a Choice cannot do.
    bool answered = true;
    // run() comes back only when the click is over, calling the lambda for each question on the
    // way. Its End tells whether the window closes and, by a title, whether there is something to
    // tell first.
    const LaunchFlow::End end = flow.run(
        [&](const LaunchFlow::Step &question) {
            met << seen(question);
            // Cancel is the answer that ends the exchange, so a row that is short of answers fails
            // by the check below instead of going on asking.
            if (world.answers.isEmpty()) {
                answered = false;
                return LaunchFlow::Choice::Cancel;
            }
            return world.answers.takeFirst();
        },
        world.keepFileAsIs);
    // Checked ahead of the lists, so that a row short of answers is reported as such and not as a
    // difference in the steps that the made-up Cancel caused.
    QVERIFY2(answered, "asked more often than the row answers");
    if (!end.closes)
        met << QStringLiteral("stop");
    else if (!end.title.isEmpty())
        met << QStringLiteral("tell: %1 | %2").arg(end.title, end.text);
    else
        met << QStringLiteral("started");
    // Steps are compared before calls, so a failure first shows what the player would have met.
    QCOMPARE(met, steps);
    QCOMPARE(made, calls);
    // Catches a flow that stopped asking early but happened to end with the same steps and calls.
    QVERIFY2(world.answers.isEmpty(), "asked less often than the row answers");
}

void TestLaunchFlow::entryNote_data()
{
    // The first two columns describe what the read found, the next two the folder it looked in.
    // The folder's state matters only in the NotFound rows, which expect a different note for each
    // combination.
    QTest::addColumn<StoreError>("error");
    QTest::addColumn<bool>("tooLongToShow");
    QTest::addColumn<bool>("gameFolderRecorded");
    QTest::addColumn<bool>("gameFolderExists");
    QTest::addColumn<QString>("note");

    QTest::newRow("a code read") << StoreError::None << false << true << true << QString();
    // A file without a level-code line is treated like one that was read: the entry is empty and
    // nothing is said.
    QTest::newRow("an empty code read, which is no fault")
        << StoreError::NoLevelCodeLine << false << true << true << QString();
    QTest::newRow("no file in the folder started in, none recorded")
        << StoreError::NotFound << false << false << true
        << QStringLiteral("No level-code file in this folder");
    // Differs from the next row only in the last flag: a recorded folder that is gone is named as
    // the cause, and only where it exists is the file said to be missing.
    QTest::newRow("the recorded game folder is missing")
        << StoreError::NotFound << false << true << false
        << QStringLiteral("The game's folder is missing");
    QTest::newRow("no file in the recorded game folder")
        << StoreError::NotFound << false << true << true
        << QStringLiteral("No level-code file in the game's folder");
    // The read itself succeeded, so the error alone cannot tell this case; the note has to come
    // from the tooLongToShow flag.
    QTest::newRow("a code too long to show")
        << StoreError::None << true << true << true
        << QStringLiteral("The file's level code is too long to show: it is kept");
    QTest::newRow("unreadable: the entry is just empty")
        << StoreError::PermissionDenied << false << true << true << QString();
}

// What the entry says where it has no code to show, for what the file's read found.
void TestLaunchFlow::entryNote()
{
    QFETCH(StoreError, error);
    QFETCH(bool, tooLongToShow);
    QFETCH(bool, gameFolderRecorded);
    QFETCH(bool, gameFolderExists);
    QFETCH(QString, note);

    // The code is left empty in all rows, even for a successful read, since the expected note
    // depends on the error and the flags alone.
    CodeRead read { QString(), error };
    read.tooLongToShow = tooLongToShow;
    QCOMPARE(LaunchFlow::entryNote(read, gameFolderRecorded, gameFolderExists), note);
    // Ties the two functions together: a note that entryNote() can return but entryNotes() does
    // not list fails here. Empty notes are exempt.
    QVERIFY(note.isEmpty() || LaunchFlow::entryNotes().contains(note));
}

void TestLaunchFlow::keepsCodeInFile_data()
{
    QTest::addColumn<bool>("tooLongToShow");
    QTest::addColumn<bool>("entryEdited");
    QTest::addColumn<bool>("kept");

    // The four rows cover both flags in full, and only this one keeps the file's code. The result
    // is what click() passes on as keepFileAsIs in its own rows.
    QTest::newRow("a code too long to show, the entry untouched") << true << false << true;
    QTest::newRow("a code too long to show, the entry edited") << true << true << false;
    // An untouched entry is not enough to skip the store: a code that could be shown is written
    // back, and the flow's AlreadyStored outcome covers a file that holds it already.
    QTest::newRow("a code shown, untouched: stored as shown") << false << false << false;
    QTest::newRow("a code shown, edited") << false << true << false;
}

// A click leaves the file's code as it is only where the entry could not show it and the player
// typed nothing in its place.
void TestLaunchFlow::keepsCodeInFile()
{
    QFETCH(bool, tooLongToShow);
    QFETCH(bool, entryEdited);
    QFETCH(bool, kept);

    // Only the flag under test is set; the other members of the entry keep their defaults.
    LaunchFlow::Entry opened;
    opened.codeTooLongToShow = tooLongToShow;
    QCOMPARE(LaunchFlow::keepsCodeInFile(opened, entryEdited), kept);
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLaunchFlow)
#include "tst_launchflow.moc"
