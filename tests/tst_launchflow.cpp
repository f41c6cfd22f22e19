#include "launchflow.h"
#include "storecommand.h"

#include <QtTest>

namespace {

// What the world outside the flow's rules does in one row: how the stores go, what the system
// answers, and what the player chooses, in turn.
struct World
{
    Installation::Missing missing = Installation::Missing::Nothing;
    QString whyNotStart; // whyDosboxCannotStart(): empty where DOSBox can start
    QString whyNotStarted; // startDosbox(): empty where it started
    StoreResult file; // the store in the game's file
    bool elevationHelps = false;
    QList<AdministratorRun> runs; // each run as an administrator, in turn
    ReadsVirtualStore reads = ReadsVirtualStore::No;
    CodeRead copy { QString(), StoreError::NotFound }; // what the copy holds
    StoreResult copyStore { StoreResult::Outcome::NotStored, StoreError::NotFound, QString() };
    QList<LaunchFlow::Choice> answers;
    // The player closes the window while the game's file is waited for.
    bool closedDuringTheWait = false;
    // The file's code is too long for the entry, and the player typed none.
    bool keepFileAsIs = false;
};

const QString folder = QStringLiteral("/games/zelkor");
const QString copyPath = QStringLiteral("/copies/zelkor/dosbox_zelkor_vorrisk.conf");

StoreResult notStored(StoreError error, const QString &codeInFile = QString())
{
    return { StoreResult::Outcome::NotStored, error, codeInFile };
}

AdministratorRun run(AdministratorRun::Outcome outcome, int exitStatus = -1)
{
    AdministratorRun run;
    run.outcome = outcome;
    run.exitStatus = exitStatus;
    return run;
}

// A step as the player meets it: the question with its file, reason, what the game gets instead
// and the buttons besides Cancel; the box that tells; or how the click ended.
QString seen(const LaunchFlow::Step &step)
{
    switch (step.next) {
    case LaunchFlow::Step::Next::Ask: {
        QStringList buttons;
        if (step.offerLaunch)
            buttons << QStringLiteral("Launch Anyway");
        if (step.offerAdministrator)
            buttons << QStringLiteral("Save as Administrator");
        return QStringLiteral("ask: %1 | %2 | %3 | %4")
            .arg(step.file, step.why, step.instead, buttons.join(QStringLiteral(", ")));
    }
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

Q_DECLARE_METATYPE(World)

class TestLaunchFlow : public QObject
{
    Q_OBJECT

private slots:
    void click_data();
    void click();
};

void TestLaunchFlow::click_data()
{
    QTest::addColumn<World>("world");
    // What the player meets, step by step, and the calls that change something, in order.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");

    const QString file = QStringLiteral("/games/zelkor/dosbox_zelkor_vorrisk.conf");
    const QString denied
        = QStringLiteral("You are not allowed to change the file (permission denied).");
    const QString holds12
        = QStringLiteral("The game will start with the level code \u201c12\u201d that the file "
                         "holds now.");
    const QString askDenied
        = QStringLiteral("ask: %1 | %2 | %3 | Launch Anyway").arg(file, denied, holds12);
    const QString askDeniedOrAdministrator = askDenied + QStringLiteral(", Save as Administrator");
    const QString started = QStringLiteral("started");
    const QString stop = QStringLiteral("stop");
    const QStringList fileThenStart { QStringLiteral("file"), QStringLiteral("start") };
    // A code the game's file took is remembered once the game has started.
    const QStringList startedAndRemembered
        = fileThenStart + QStringList { QStringLiteral("remember") };
    using Choice = LaunchFlow::Choice;
    using Outcome = AdministratorRun::Outcome;

    World world;
    world.file = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    QTest::newRow("stored: the game starts")
        << world << QStringList { started } << startedAndRemembered;

    // The store ends where the wait does: nothing is asked, told or started.
    world.closedDuringTheWait = true;
    QTest::newRow("window closed while the file is waited for: nothing more")
        << world << QStringList { stop } << QStringList { QStringLiteral("file") };
    world.closedDuringTheWait = false;

    world.file = { StoreResult::Outcome::AlreadyStored, StoreError::PermissionDenied,
        QStringLiteral("77") };
    world.elevationHelps = true;
    QTest::newRow("held already by a file that cannot change: no question")
        << world << QStringList { started } << startedAndRemembered;

    world = World();
    world.file = notStored(StoreError::PermissionDenied, QStringLiteral("12"));
    world.elevationHelps = true;
    world.runs = { run(Outcome::Finished, 0) };
    world.answers = { Choice::AsAdministrator };
    QTest::newRow("permission denied: Save as Administrator, stored")
        << world << QStringList { askDeniedOrAdministrator, started }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator"),
               QStringLiteral("start"), QStringLiteral("remember") };

    world.runs = { run(Outcome::Declined) };
    world.answers = { Choice::AsAdministrator, Choice::Cancel };
    QTest::newRow("declined at the prompt: asked again, as before")
        << world << QStringList { askDeniedOrAdministrator, askDeniedOrAdministrator, stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator") };

    world.runs = { run(Outcome::Finished, 9) };
    world.answers = { Choice::AsAdministrator, Choice::LaunchAnyway };
    QTest::newRow("the administrator's run failed: asked without the button")
        << world
        << QStringList { askDeniedOrAdministrator,
               QStringLiteral("ask: %1 | With an administrator's rights: %2 | %3 | Launch Anyway")
                   .arg(file, denied, holds12),
               started }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator"),
               QStringLiteral("start") };

    world.runs = { run(Outcome::TooLong) };
    world.answers = { Choice::AsAdministrator, Choice::Cancel };
    QTest::newRow("a code too long for the administrator's run: told, no button")
        << world
        << QStringList { askDeniedOrAdministrator,
               QStringLiteral("ask: %1 | The level code is too long to be passed to the launcher "
                              "run as an administrator: Windows passes it at most 2,048 "
                              "characters, with the launcher's path and the game's folder. | %2 "
                              "| Launch Anyway")
                   .arg(file, holds12),
               stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("administrator") };

    world.runs.clear();
    world.elevationHelps = false;
    world.answers = { Choice::LaunchAnyway };
    // Launched anyway, with the code the file holds: the typed one is not remembered.
    QTest::newRow("permission denied, elevated already: no button, launched anyway")
        << world << QStringList { askDenied, started } << fileThenStart;

    world.file = notStored(StoreError::NoRoom, QStringLiteral("12"));
    world.elevationHelps = true;
    world.answers = { Choice::Cancel };
    QTest::newRow("a full disk: no button, cancelled")
        << world
        << QStringList { QStringLiteral("ask: %1 | The disk is full. | %2 | Launch Anyway")
                             .arg(file, holds12),
               stop }
        << QStringList { QStringLiteral("file") };

    world = World();
    world.file = notStored(StoreError::NotFound);
    world.answers = { Choice::Cancel };
    QTest::newRow("no folder: only Cancel")
        << world
        << QStringList { QStringLiteral("ask: %1 | The folder\n\u201c/games/zelkor\u201d\ndoes not "
                                        "exist. |  | ")
                             .arg(file),
               stop }
        << QStringList { QStringLiteral("file") };

    world = World();
    world.file = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    world.reads = ReadsVirtualStore::Yes;
    world.copy = { QStringLiteral("1111"), StoreError::None };
    world.copyStore = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    QTest::newRow("a copy DOSBox reads takes the code too")
        << world << QStringList { started }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"), QStringLiteral("start"),
               QStringLiteral("remember") };

    world.copyStore = notStored(StoreError::PermissionDenied, QStringLiteral("1111"));
    world.answers = { Choice::Cancel };
    QTest::newRow("the copy refuses the code: asked about the copy")
        << world
        << QStringList { QStringLiteral("ask: %1 | %2 | The game will start with the level code "
                                        "\u201c1111\u201d that the file holds now. | Launch Anyway")
                             .arg(copyPath, denied),
               stop }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"),
               QStringLiteral("remember") };

    world.reads = ReadsVirtualStore::No;
    world.answers.clear();
    QTest::newRow("a DOSBox that reads the file itself: the copy is left alone")
        << world << QStringList { started } << startedAndRemembered;

    world.file = notStored(StoreError::PermissionDenied, QStringLiteral("12"));
    world.reads = ReadsVirtualStore::Yes;
    world.copyStore = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    world.answers = { Choice::LaunchAnyway };
    QTest::newRow("not stored, a copy DOSBox reads: both told, the copy takes the code")
        << world
        << QStringList { QStringLiteral(
                             "ask: %1 | %2 | The file holds the level code \u201c12\u201d. Your "
                             "own copy of it,\n\u201c%3\u201d,\nholds the level code "
                             "\u201c1111\u201d and takes the new code if you launch anyway. "
                             "DOSBox reads your copy: Windows gives a 32-bit program without a "
                             "manifest your copies of protected files. | Launch Anyway")
                             .arg(file, denied, copyPath),
               started }
        << QStringList { QStringLiteral("file"), QStringLiteral("copy"), QStringLiteral("start") };

    world = World();
    world.whyNotStart = QStringLiteral("DOSBox.exe is missing.");
    world.file = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    world.elevationHelps = true;
    QTest::newRow("nothing can start: stored, told, nothing asked")
        << world
        << QStringList { QStringLiteral("tell: DOSBox Not Started | DOSBox.exe is missing.") }
        << QStringList { QStringLiteral("file"), QStringLiteral("remember") };

    world.file = notStored(StoreError::PermissionDenied, QStringLiteral("12"));
    QTest::newRow("nothing can start, nor stored: both told, no Save as Administrator")
        << world
        << QStringList { QStringLiteral(
               "tell: DOSBox Not Started | DOSBox.exe is missing.\n\nThe "
               "level code could not be saved in\n\u201c%1\u201d\neither: %2")
                             .arg(file, denied) }
        << QStringList { QStringLiteral("file") };

    world = World();
    world.missing = Installation::Missing::DosboxFolder;
    world.file = notStored(StoreError::NotFound);
    QTest::newRow("no emulator folder recorded: Error1 alone")
        << world << QStringList { QStringLiteral("tell: Error1 | Vantrel installation not found.") }
        << QStringList { QStringLiteral("file") };

    world.missing = Installation::Missing::GameFolder;
    QTest::newRow("no game folder recorded: Error2 alone")
        << world << QStringList { QStringLiteral("tell: Error2 | Vantrel installation not found.") }
        << QStringList { QStringLiteral("file") };

    world = World();
    world.file = { StoreResult::Outcome::Stored, StoreError::None, QStringLiteral("77") };
    world.whyNotStarted = QStringLiteral("The program could not be started.");
    QTest::newRow("DOSBox does not start after all: told")
        << world
        << QStringList { QStringLiteral(
               "tell: DOSBox Not Started | The program could not be started.") }
        << startedAndRemembered;

    // The file holds a code too long for the entry, and the player typed none: the file is left
    // as it is, and nothing is remembered.
    world = World();
    world.keepFileAsIs = true;
    QTest::newRow("a code too long to show, untouched: the file left, the game started")
        << world << QStringList { started } << QStringList { QStringLiteral("start") };
    world.whyNotStart = QStringLiteral("DOSBox.exe is missing.");
    QTest::newRow("a code too long to show, untouched, nothing can start: told")
        << world
        << QStringList { QStringLiteral("tell: DOSBox Not Started | DOSBox.exe is missing.") }
        << QStringList();
}

void TestLaunchFlow::click()
{
    QFETCH(World, world);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);

    QStringList made;
    bool shown = true;
    LaunchFlow::Calls outside;
    // The wait for the file's lock asks whether the store is still wanted, as the real one does.
    outside.storeInFile
        = [&](const QString &in, const QString &code, const std::function<bool()> &stillWanted) {
              made << QStringLiteral("file");
              if (world.closedDuringTheWait) {
                  shown = false;
                  if (!stillWanted())
                      return notStored(StoreError::Abandoned, QStringLiteral("12"));
              }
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
        made << QStringLiteral("administrator");
        *run = world.runs.isEmpty() ? AdministratorRun() : world.runs.takeFirst();
        if (code != QLatin1String("77") || run->outcome != AdministratorRun::Outcome::Finished)
            return notStored(StoreError::Other);
        return storeResultOf(run->exitStatus);
    };
    outside.dosboxReadsCopy = [&](const Installation &) { return world.reads; };
    outside.whyDosboxCannotStart = [&](const Installation &) { return world.whyNotStart; };
    outside.startDosbox = [&](const Installation &, const QString &levelCodeFile) {
        made << QStringLiteral("start");
        return levelCodeFile == folder + QLatin1String("/dosbox_zelkor_vorrisk.conf")
            ? world.whyNotStarted
            : QStringLiteral("another file");
    };
    outside.remember = [&](const QString &code) {
        made << (code == QLatin1String("77") ? QStringLiteral("remember")
                                             : QStringLiteral("remember ") + code);
    };

    Installation installation;
    installation.missing = world.missing;
    LaunchFlow flow(
        installation, folder, QStringLiteral("77"), [&shown] { return shown; }, outside);
    // The same call the window makes, the row's player answering.
    QStringList met;
    bool answered = true;
    const LaunchFlow::End end = flow.run(
        [&](const LaunchFlow::Step &question) {
            met << seen(question);
            // The question's words, as the window shows them.
            QString text
                = QStringLiteral("The level code could not be saved in\n\u201c%1\u201d.\n\n%2")
                      .arg(question.file, question.why);
            if (!question.instead.isEmpty())
                text += QStringLiteral("\n\n") + question.instead;
            if (question.title != QLatin1String("Level Code Not Saved") || question.text != text)
                met << QStringLiteral("worded as: %1 | %2").arg(question.title, question.text);
            if (world.answers.isEmpty()) {
                answered = false;
                return LaunchFlow::Choice::Cancel;
            }
            return world.answers.takeFirst();
        },
        world.keepFileAsIs);
    QVERIFY2(answered, "asked more often than the row answers");
    if (!end.closes)
        met << QStringLiteral("stop");
    else if (!end.title.isEmpty())
        met << QStringLiteral("tell: %1 | %2").arg(end.title, end.text);
    else
        met << QStringLiteral("started");
    QCOMPARE(met, steps);
    QCOMPARE(made, calls);
    QVERIFY2(world.answers.isEmpty(), "asked less often than the row answers");
}

QTEST_GUILESS_MAIN(TestLaunchFlow)
#include "tst_launchflow.moc"
