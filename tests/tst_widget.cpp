#include "applicationicon.h"
#include "levelcodefile.h"
#include "testsupport.h"
#include "usedcodes.h"
#include "widget.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace TestSupport;

class TestWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlsStandInOrder();
    void entryHoldsCodeFromFile_data();
    void entryHoldsCodeFromFile();
    void typingReplacesTheStoredCode();
    void returnInEntryStartsNothing();
    void keysOnTheButton_data();
    void keysOnTheButton();
    void codeIsOneWord_data();
    void codeIsOneWord();
    void longerCodeIsRefusedWhole_data();
    void longerCodeIsRefusedWhole();
    void usedCodesAreOffered();
    void usedCodesLeaveTheButtonInView_data();
    void usedCodesLeaveTheButtonInView();
    void placeholdersFitTheEntry_data();
    void placeholdersFitTheEntry();
    void windowHasANameForScreenReaders();
    void closingEndsTheEventLoopWithZero();
    void iconShowsTheArtwork_data();
    void iconShowsTheArtwork();

private:
    QTemporaryDir emptySettings;
};

namespace {

// The tip the window shows, as a tool tip is shown: a window of its own; null where none shows.
QLabel *visibleTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        if (label && label->windowType() == Qt::ToolTip && label->isVisible())
            return label;
    }
    return nullptr;
}

template <typename T>
T *control(const Widget &window, int index)
{
    QLayoutItem *item = window.layout() ? window.layout()->itemAt(index) : nullptr;
    return item ? qobject_cast<T *>(item->widget()) : nullptr;
}

} // namespace

void TestWidget::initTestCase()
{
    // Whatever a test does, no settings of the machine's may start anything.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, emptySettings.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, emptySettings.path());
    // The codes used before are kept there too, not in the machine's own settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(emptySettings.path()));
}

void TestWidget::controlsStandInOrder()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));

    QVERIFY(qobject_cast<QVBoxLayout *>(window.layout()));
    QCOMPARE(window.layout()->count(), 3);
    auto *label = control<QLabel>(window, 0);
    auto *edit = control<QLineEdit>(window, 1);
    auto *button = control<QPushButton>(window, 2);
    QVERIFY(label && edit && button);
    QCOMPARE(label->text(), QStringLiteral("Enter Vorrisk Level Code:"));
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QCOMPARE(button->text(), QStringLiteral("Launch Game"));
    QVERIFY(label->geometry().bottom() < edit->geometry().top());
    QVERIFY(edit->geometry().bottom() < button->geometry().top());
    QCOMPARE(label->parentWidget(), &window);
    QVERIFY(window.windowTitle().isEmpty());
    QVERIFY(!button->isDefault());
}

void TestWidget::entryHoldsCodeFromFile_data()
{
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");

    QTest::newRow("code in file") << true << QByteArray("[autoexec]\n ZELKOR  12 AB\n")
                                  << QStringLiteral("AB");
    QTest::newRow("missing file") << false << QByteArray() << QString();
    QTest::newRow("empty file") << true << QByteArray() << QString();
    QTest::newRow("no level-code line") << true << QByteArray("[autoexec]\n") << QString();
    const QByteArray longestCode(maxCodeLength, '7');
    QTest::newRow("code as long as a code may be") << true << "zelkor " + longestCode + '\n'
                                                   << QString::fromLatin1(longestCode);
    // A longer one is no level code: the entry is empty.
    QTest::newRow("code one character longer") << true << "zelkor " + longestCode + "7\n"
                                               << QString();
}

void TestWidget::entryHoldsCodeFromFile()
{
    QFETCH(bool, fileExists);
    QFETCH(QByteArray, content);
    QFETCH(QString, code);

    WorkingDirectory dir;
    if (fileExists)
        QVERIFY(writeBytes(levelCodeFileName, content));
    Widget window;
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), code);
    QVERIFY(edit->isEnabled() && !edit->isReadOnly());
    QCOMPARE(QFileInfo::exists(levelCodeFileName), fileExists);
}

// The window opens with the stored code selected, and the label names the entry (for screen
// readers), so that a player types a new code over the old one.
void TestWidget::typingReplacesTheStoredCode()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12345\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *label = window.findChild<QLabel *>();
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(label && edit);
    QCOMPARE(label->buddy(), edit);
    QCOMPARE(label->text(), QStringLiteral("Enter Vorrisk Level Code:"));
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), QStringLiteral("12345"));

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("NEWCODE"));
    QCOMPARE(edit->text(), QStringLiteral("NEWCODE"));
}

void TestWidget::returnInEntryStartsNothing()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "  zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(edit);

    ModalBoxWatcher watcher;
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("77"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::qWait(100);

    QCOMPARE(edit->text(), QStringLiteral("77"));
    QVERIFY(window.isVisible());
    QCOMPARE(watcher.boxes, QStringList());
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("  zelkor 12\n"));
}

void TestWidget::keysOnTheButton_data()
{
    QTest::addColumn<int>("key");

    // As on Windows, the button that has the keyboard takes Return and Enter as it takes Space.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// A key on "Launch Game" starts what a click starts: here, with no installation recorded, the
// code is stored and the player told that the game is not installed.
void TestWidget::keysOnTheButton()
{
    QFETCH(int, key);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "  zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(edit && button);
    QVERIFY(!button->isDefault());

    ModalBoxWatcher watcher;
    edit->setText(QStringLiteral("77"));
    button->setFocus();
    QTest::keyClick(button, Qt::Key(key));
    QTRY_VERIFY(!window.isVisible());

    QCOMPARE(watcher.boxes,
        QStringList { QStringLiteral("Error1 | Vantrel installation not found. | warning icon | OK "
                                     "(default) | no parent") });
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor 77\n"));
    QVERIFY(!button->isDefault());
}

void TestWidget::codeIsOneWord_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("entry");

    QTest::newRow("typed with a blank")
        << QStringLiteral("12 34") << QString() << QStringLiteral("1234");
    QTest::newRow("typed with a tab and blanks around")
        << QStringLiteral(" 12\t34 ") << QString() << QStringLiteral("1234");
    QTest::newRow("pasted with a blank")
        << QString() << QStringLiteral("AB 12") << QStringLiteral("AB12");
    // The emulator would run any further line as a command.
    QTest::newRow("pasted with line breaks")
        << QString() << QStringLiteral("34\nmount c /\r\nc:") << QStringLiteral("34mountc/c:");
    QTest::newRow("pasted with a no-break space")
        << QString() << QStringLiteral("12\u00a034") << QStringLiteral("1234");
}

// A level code is one word: what is stored, what the entry shows next time and what the game
// reads are the same code.
void TestWidget::codeIsOneWord()
{
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, entry);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "[autoexec]\nzelkor 12\nexit\n"));
    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(edit && button);

    edit->selectAll();
    if (!typed.isEmpty())
        QTest::keyClicks(edit, typed);
    if (!pasted.isEmpty()) {
        QApplication::clipboard()->setText(pasted);
        edit->paste();
    }
    QCOMPARE(edit->text(), entry);
    ModalBoxWatcher watcher;
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(readBytes(levelCodeFileName), "[autoexec]\nzelkor " + entry.toUtf8() + "\nexit\n");

    Widget next;
    QCOMPARE(next.findChild<QLineEdit *>()->text(), entry);
}

// The codes used before are offered as the player types, and all of them by the Down arrow;
// choosing one puts it in the entry, and nothing more.
void TestWidget::usedCodesAreOffered()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12\n"));
    UsedCodes::forget();
    for (const char *code : { "4000", "5123", "5555" })
        UsedCodes::remember(QString::fromLatin1(code));
    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(edit);
    // Nothing of the list is made before a key reaches the entry.
    QVERIFY(!edit->completer());
    // The file's code, selected: typing replaces it.
    QCOMPARE(edit->text(), QStringLiteral("12"));
    QCOMPARE(edit->selectedText(), QStringLiteral("12"));

    QTest::keyClicks(edit, QStringLiteral("5"));
    QVERIFY(edit->completer());
    QAbstractItemView *popup = edit->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    const auto offered = [&] {
        QStringList texts;
        for (int row = 0; row < popup->model()->rowCount(); ++row)
            texts << popup->model()->index(row, 0).data().toString();
        return texts;
    };
    QCOMPARE(offered(), (QStringList { QStringLiteral("5555"), QStringLiteral("5123") }));
    QTest::keyClick(popup, Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());

    QTest::keyClick(edit, Qt::Key_Down);
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(offered(),
        (QStringList { QStringLiteral("5555"), QStringLiteral("5123"), QStringLiteral("4000") }));
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("5123"));
    QVERIFY(window.isVisible());
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor 12\n"));

    // A whole code typed leaves nothing to offer: the list goes, and a click reaches the button.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("400"));
    QTRY_VERIFY(popup->isVisible());
    QTest::keyClicks(edit, QStringLiteral("0"));
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(edit->text(), QStringLiteral("4000"));

    // With the list open, a click on "Launch Game" is the button's.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("4"));
    QTRY_VERIFY(popup->isVisible());
    auto *button = window.findChild<QPushButton *>();
    QSignalSpy clicked(button, &QPushButton::clicked);
    ModalBoxWatcher watcher;
    // A point of the button that the list, below the entry, does not cover.
    QPoint onButton;
    for (const QPoint &candidate : { button->rect().center(),
             QPoint(button->width() / 2, button->height() - 3), QPoint(3, button->height() - 3) }) {
        const QPoint global = button->mapToGlobal(candidate);
        if (!popup->geometry().contains(global) && onButton.isNull())
            onButton = global;
    }
    QVERIFY2(!onButton.isNull(), "the list covers the whole button");
    QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(onButton));
    QTRY_COMPARE(clicked.count(), 1);
    QVERIFY(!popup->isVisible());
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor 4\n"));

    // Which file the code is from.
    QCOMPARE(edit->toolTip(),
        QStringLiteral("The level code in\n\u201c%1\u201d")
            .arg(QDir::current().absoluteFilePath(levelCodeFileName)));
}

void TestWidget::usedCodesLeaveTheButtonInView_data()
{
    // Where the window's top edge stands, from the screen's top, in tenths of the room the
    // screen leaves below the window; and whether the list then opens above the entry.
    QTest::addColumn<int>("tenths");
    QTest::addColumn<bool>("above");

    QTest::newRow("in the middle of the screen") << 5 << true;
    QTest::newRow("at the bottom of the screen") << 10 << true;
    QTest::newRow("at the top of the screen") << 0 << false;
}

// While the list of codes used before is open, it covers no part of "Launch Game": one click on
// the button starts the game with the text typed, not with a code of the list. It opens above the
// entry, over the label; where the screen leaves no room there, below the button.
void TestWidget::usedCodesLeaveTheButtonInView()
{
    QFETCH(int, tenths);
    QFETCH(bool, above);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12\n"));
    UsedCodes::forget();
    for (const char *code : { "Miss5d", "Miss5e", "Miss6", "Miss7", "Miss8", "Miss9" })
        UsedCodes::remember(QString::fromLatin1(code));
    Widget window;
    QVERIFY(showWindow(&window));
    const QRect screen = window.screen()->availableGeometry();
    window.move(screen.left() + 100,
        screen.top() + (screen.height() - window.frameGeometry().height()) * tenths / 10);
    QTRY_COMPARE(window.frameGeometry().top(),
        screen.top() + (screen.height() - window.frameGeometry().height()) * tenths / 10);
    auto *edit = window.findChild<QLineEdit *>();
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(edit && button);

    QTest::keyClicks(edit, QStringLiteral("Miss"));
    QAbstractItemView *popup = edit->completer()->popup();
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->model()->rowCount(), 6);
    const QRect buttonPlace(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect entryPlace(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    QTRY_VERIFY2(!popup->geometry().intersects(buttonPlace),
        qPrintable(QStringLiteral("the list at %1,%2 %3x%4 covers the button at %5,%6 %7x%8")
                       .arg(popup->x())
                       .arg(popup->y())
                       .arg(popup->width())
                       .arg(popup->height())
                       .arg(buttonPlace.x())
                       .arg(buttonPlace.y())
                       .arg(buttonPlace.width())
                       .arg(buttonPlace.height())));
    QVERIFY(!popup->geometry().intersects(entryPlace));
    QVERIFY(screen.contains(popup->geometry()));
    if (above)
        QVERIFY(popup->geometry().bottom() < entryPlace.top());
    else
        QVERIFY(popup->geometry().top() > buttonPlace.bottom());
    // Its rows are all in view where the room allows, and one at least.
    QVERIFY(popup->height() >= popup->sizeHintForRow(0));
    if (tenths == 5)
        QVERIFY(popup->height() >= 6 * popup->sizeHintForRow(0));

    // The click on the button's middle, which the open list takes first, is the button's.
    ModalBoxWatcher watcher;
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mousePress(
        popup, Qt::LeftButton, Qt::NoModifier, popup->mapFromGlobal(buttonPlace.center()));
    QTRY_COMPARE(clicked.count(), 1);
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor Miss\n"));
}

void TestWidget::longerCodeIsRefusedWhole_data()
{
    // What the entry holds first, and what is then pasted over all of it or typed at its end.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("taken");

    const QString longest(maxCodeLength, QLatin1Char('7'));
    const QString twelve = QStringLiteral("12");
    QTest::newRow("pasted, as long as a code may be") << twelve << longest << QString() << true;
    QTest::newRow("pasted, one character longer")
        << twelve << longest + QLatin1Char('7') << QString() << false;
    QTest::newRow("pasted, 100,000 characters")
        << twelve << QString(100000, QLatin1Char('7')) << QString() << false;
    QTest::newRow("pasted with blanks that leave it short enough")
        << twelve << longest + QLatin1Char(' ') << QString() << true;
    QTest::newRow("typed one character past the longest")
        << longest << QString() << QStringLiteral("8") << false;
}

// A code longer than a level code may be is refused whole, never cut: the entry keeps what it
// held, and the player is told why next to it.
void TestWidget::longerCodeIsRefusedWhole()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, typed);
    QFETCH(bool, taken);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor " + before.toLatin1() + '\n'));
    Widget window;
    QVERIFY(showWindow(&window));
    auto *edit = window.findChild<QLineEdit *>();
    QVERIFY(edit);
    QCOMPARE(edit->text(), before);

    if (!pasted.isEmpty()) {
        edit->selectAll();
        QApplication::clipboard()->setText(pasted);
        edit->paste();
    } else {
        edit->end(false);
        QTest::keyClicks(edit, typed);
    }
    QString expected = taken ? pasted + typed : before;
    expected.remove(QLatin1Char(' '));
    QCOMPARE(edit->text(), expected);
    QLabel *tip = visibleTip();
    QCOMPARE(tip != nullptr, !taken);
    if (taken)
        return;
    QCOMPARE(tip->text(),
        QStringLiteral("A level code has at most 32,767 characters: the longer text was not "
                       "taken."));
    // The tip hides neither the entry nor "Launch Game".
    auto *button = window.findChild<QPushButton *>();
    QVERIFY(button);
    const QRect buttonArea(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QRect entryArea(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    QVERIFY2(
        !tip->frameGeometry().intersects(buttonArea) && !tip->frameGeometry().intersects(entryArea),
        qPrintable(QStringLiteral("tip %1,%2 %3x%4; button at %5,%6; entry at %7,%8")
                       .arg(tip->x())
                       .arg(tip->y())
                       .arg(tip->width())
                       .arg(tip->height())
                       .arg(buttonArea.x())
                       .arg(buttonArea.y())
                       .arg(entryArea.x())
                       .arg(entryArea.y())));
    // Keys that change nothing, the paste's Control let go among them, leave it; the next edit
    // takes it away.
    QTest::keyRelease(edit, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Control);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::qWait(300);
    QCOMPARE(visibleTip(), tip);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(visibleTip(), nullptr);
}

void TestWidget::placeholdersFitTheEntry_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("placeholder");

    const QString placeholders[] = {
        QStringLiteral("No level-code file in this folder"),
        QStringLiteral("The game's folder is missing"),
        QStringLiteral("No level-code file in the game's folder"),
        QStringLiteral("The file's level code is too long to show: it is kept"),
    };
    for (const int dpi : { 96, 144 }) {
        for (const QString &placeholder : placeholders)
            QTest::addRow("%d dpi: %s", dpi, qPrintable(placeholder)) << dpi << placeholder;
    }
}

// Each placeholder the entry may show fits in it whole, whatever the window's font is sized to
// at the screen's DPI: the window grows with its font rather than cutting the placeholder.
void TestWidget::placeholdersFitTheEntry()
{
    QFETCH(int, dpi);
    QFETCH(QString, placeholder);

    const FontAtDpi fontAtDpi(dpi);
    WorkingDirectory dir;
    std::unique_ptr<Widget> window = std::make_unique<Widget>();
    QVERIFY(showWindow(window.get()));
    auto *edit = window->findChild<QLineEdit *>();
    QVERIFY(edit);

    // Where QLineEdit draws its text: the style's contents rectangle, less the text margins and
    // the two pixels it keeps on each side.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    const int room = contents.width() - 2 * 2;
    const int needed = edit->fontMetrics().horizontalAdvance(placeholder);
    QVERIFY2(needed <= room,
        qPrintable(
            QStringLiteral("%1 pixels for %2 in %3").arg(needed).arg(placeholder).arg(room)));
    QCOMPARE(edit->font().pixelSize(), fontAtDpi.pixelSize());
}

// The window sets no title, but screen readers (through Qt's accessibility interface, which
// AT-SPI reads on Linux) name it.
void TestWidget::windowHasANameForScreenReaders()
{
    WorkingDirectory dir;
    Widget window;
    QVERIFY(showWindow(&window));
    QVERIFY(window.windowTitle().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&window);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Vorrisk Launcher"));
}

void TestWidget::closingEndsTheEventLoopWithZero()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "  zelkor 12\n"));
    Widget window;
    QVERIFY(showWindow(&window));

    QTimer::singleShot(0, &window, &QWidget::close);
    QTimer stuck;
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    stuck.start(10000);
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("  zelkor 12\n"));
}

void TestWidget::iconShowsTheArtwork_data()
{
    QTest::addColumn<int>("size");

    QTest::newRow("16") << 16;
    QTest::newRow("32") << 32;
    QTest::newRow("48") << 48;
}

void TestWidget::iconShowsTheArtwork()
{
    QFETCH(int, size);

    const QIcon icon = applicationIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage artwork(QStringLiteral(ICON_DIR "/vorrisk-launcher-%1.png").arg(size));
    QCOMPARE(artwork.size(), QSize(size, size));
    const auto format = QImage::Format_RGBA8888_Premultiplied;
    QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(format),
        artwork.convertToFormat(format));
}

QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
