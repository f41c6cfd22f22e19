#include "pathlabel.h"
#include "pathtext.h"
#include "testsupport.h"
#include "warningbox.h"

#include <QClipboard>
#include <QStyle>
#include <QtTest>

using namespace TestSupport;

class TestWarningBox : public QObject
{
    Q_OBJECT

private slots:
    void textShownWhole_data();
    void textShownWhole();
    void pathLinesBreakAfterSeparators_data();
    void pathLinesBreakAfterSeparators();
    void longPathShownWhole_data();
    void longPathShownWhole();
};

void TestWarningBox::textShownWhole_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("text");

    // Lines longer than the path above them, which a box held at the path's width once cut at
    // its right edge; and a path longer than any box, which wraps as the other lines do.
    const QString path = QStringLiteral(
        "\u201cC:\\Program Files (x86)\\Zelkor Deluxe\\dosbox_zelkor_vorrisk.conf\u201d");
    const QString texts[] = {
        QStringLiteral("The level code could not be saved in\n%1.\n\nYou are not allowed to change "
                       "the file (permission denied).\n\nThe game will start with the level code "
                       "\u201c11\u201d that the file holds now.")
            .arg(path),
        QStringLiteral("The level code could not be saved in\n%1.\n\nWith an administrator's "
                       "rights: You are not allowed to change the file (permission denied).\n\n"
                       "The game will start with the level code \u201c11\u201d that the file "
                       "holds now.")
            .arg(path),
        QStringLiteral("The level code could not be saved in\n%1.\n\nThe file's text encoding "
                       "cannot hold every character of the level code.\n\nThe game will start "
                       "with the level code \u201cBK22222\u0104\u0118\u0141\u0143\u00d3\u015a"
                       "\u0179\u017b\u201d that the file holds now.")
            .arg(path),
        QStringLiteral("DOSBox could not be started from\n\u201cC:\\DOSBox\\DOSBox.exe\u201d.\n\n"
                       "The game's folder\n\u201cC:\\Games\\%1\u201d\ndoes not exist.")
            .arg(QStringLiteral("Zelkor Deluxe\\").repeated(12)),
        QStringLiteral("The level code could not be saved in\n\u201cC:\\Gry\\Z\u201d.\n\nWith an "
                       "administrator's rights: The file has other names too (hard links), and "
                       "is not changed with an administrator's rights."),
    };
    for (const int dpi : { 96, 144 }) {
        QTest::addRow("%d dpi: a long reason", dpi) << dpi << texts[0];
        QTest::addRow("%d dpi: the administrator's reason", dpi) << dpi << texts[1];
        QTest::addRow("%d dpi: a Polish code", dpi) << dpi << texts[2];
        QTest::addRow("%d dpi: a path longer than the box", dpi) << dpi << texts[3];
        QTest::addRow("%d dpi: a short path above a long reason", dpi) << dpi << texts[4];
    }
}

// Every line of a box's text is laid out inside its label, and a path stands whole on its line
// where the box can hold it, whatever the font is sized to at the screen's DPI.
void TestWarningBox::textShownWhole()
{
    QFETCH(int, dpi);
    QFETCH(QString, text);
#ifdef Q_OS_WIN
    // As the program shows its boxes: in the native look it links.
    QCOMPARE(QApplication::style()->objectName().toLower(), QStringLiteral("windowsvista"));
#endif

    const FontAtDpi font(dpi);
    WarningBox box(QStringLiteral("Level Code Not Saved"), text);
    box.setStandardButtons(QMessageBox::Ok);
    ModalBoxWatcher watcher;
    box.exec();
    QCOMPARE(watcher.boxes,
        QStringList { QStringLiteral("Level Code Not Saved | %1 | warning icon | OK | no parent")
                          .arg(text) });
}

void TestWarningBox::pathLinesBreakAfterSeparators_data()
{
    // Each character is a pixel wide here.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("a path that fits stays whole")
        << QStringLiteral("\u201cC:\\Games\\Zelkor\u201d.") << 20
        << QStringList { QStringLiteral("\u201cC:\\Games\\Zelkor\u201d.") };
    QTest::newRow("after the last separator that fits")
        << QStringLiteral("\u201cC:\\Games\\Zelkor Deluxe\\dosbox.conf\u201d.") << 24
        << QStringList { QStringLiteral("\u201cC:\\Games\\Zelkor Deluxe\\"),
               QStringLiteral("dosbox.conf\u201d.") };
    QTest::newRow("a blank is no break")
        << QStringLiteral("\u201cC:\\Program Files (x86)\\DOSBox-0.74\\DOSBox.exe\u201d.") << 25
        << QStringList { QStringLiteral("\u201cC:\\Program Files (x86)\\"),
               QStringLiteral("DOSBox-0.74\\DOSBox.exe\u201d.") };
    QTest::newRow("slashes") << QStringLiteral("\u201c/home/player/games/zelkor\u201d.") << 13
                             << QStringList { QStringLiteral("\u201c/home/"),
                                    QStringLiteral("player/games/"),
                                    QStringLiteral("zelkor\u201d.") };
    QTest::newRow("never after the drive's colon")
        << QStringLiteral("\u201cC:\\Gry\\Zelkor\u201d") << 6
        << QStringList { QStringLiteral("\u201cC:\\"), QStringLiteral("Gry\\"),
               QStringLiteral("Zelkor"), QStringLiteral("\u201d") };
    QTest::newRow("a name wider than a line breaks where the line ends")
        << QStringLiteral("\u201cC:\\AAAAAAAAAAAAAAA\\b\u201d.") << 8
        << QStringList { QStringLiteral("\u201cC:\\"), QStringLiteral("AAAAAAAA"),
               QStringLiteral("AAAAAAA\\"), QStringLiteral("b\u201d.") };
    QTest::newRow("a letter and its accent stay together")
        << QStringLiteral("\u201ce\u0301e\u0301e\u0301e\u0301\u201d.") << 3
        << QStringList { QStringLiteral("\u201ce\u0301"), QStringLiteral("e\u0301"),
               QStringLiteral("e\u0301"), QStringLiteral("e\u0301\u201d"), QStringLiteral(".") };
}

void TestWarningBox::pathLinesBreakAfterSeparators()
{
    QFETCH(QString, line);
    QFETCH(int, width);
    QFETCH(QStringList, lines);

    QCOMPARE(pathLines(line, width, [](const QString &text) { return int(text.size()); }), lines);
}

namespace {

// A folder's name of about the given length, of words or of one.
QString folderName(int length, bool blanks)
{
    const QString word = blanks ? QStringLiteral("Zelkor Deluxe Edition ")
                                : QStringLiteral("ZelkorDeluxeEdition_");
    return word.repeated(length / int(word.size()) + 1).left(length).trimmed();
}

// A game's path of about the given length, in folders of some twenty characters.
QString gamePath(int length, bool blanks)
{
    QString path = QStringLiteral("C:\\Games");
    for (int i = 1; path.size() < length; ++i)
        path
            += (blanks ? QStringLiteral("\\Zelkor Deluxe %1") : QStringLiteral("\\ZelkorDeluxe_%1"))
                   .arg(i, 5, 10, QLatin1Char('0'));
    return path;
}

// The first piece of a path's line: up to its first separator, or all of it.
QString firstPiece(const QString &line)
{
    for (int i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('\\') || line.at(i) == QLatin1Char('/'))
            return line.left(i + 1);
    }
    return line;
}

} // namespace

void TestWarningBox::longPathShownWhole_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    for (const int dpi : { 96, 144 }) {
        for (const int length : { 100, 150, 200 }) {
            for (const bool blanks : { false, true }) {
                const QString game = gamePath(length, blanks);
                const QString dosbox
                    = QStringLiteral("C:\\DOSBox\\") + folderName(length - 10, blanks);
                const char *kind = blanks ? "with blanks" : "without blanks";
                QTest::addRow("%d dpi, %d characters %s: the file not saved", dpi, length, kind)
                    << dpi << QStringLiteral("Level Code Not Saved")
                    << QStringLiteral(
                           "The level code could not be saved in\n\u201c%1\\dosbox_zelkor_"
                           "vorrisk.conf\u201d.\n\nYou are not allowed to change the file "
                           "(permission denied).\n\nThe game will start with the level "
                           "code \u201c11\u201d that the file holds now.")
                           .arg(game);
                QTest::addRow("%d dpi, %d characters %s: DOSBox's folder", dpi, length, kind)
                    << dpi << QStringLiteral("DOSBox Not Started")
                    << QStringLiteral(
                           "DOSBox could not be started from\n\u201c%1\\DOSBox.exe\u201d."
                           "\n\nThe folder\n\u201c%1\u201d\ndoes not exist.")
                           .arg(dosbox);
                QTest::addRow("%d dpi, %d characters %s: the game's folder", dpi, length, kind)
                    << dpi << QStringLiteral("DOSBox Not Started")
                    << QStringLiteral(
                           "DOSBox could not be started from\n\u201cC:\\DOSBox\\DOSBox."
                           "exe\u201d.\n\nThe game's folder\n\u201c%1\u201d\ndoes not exist.")
                           .arg(game);
                QTest::addRow("%d dpi, %d characters %s: the game's file", dpi, length, kind)
                    << dpi << QStringLiteral("DOSBox Not Started")
                    << QStringLiteral("DOSBox could not be started from\n\u201cC:\\DOSBox\\DOSBox."
                                      "exe\u201d.\n\nThe game's file\n\u201c%1\\dosbox_zelkor.conf"
                                      "\u201d:\nThere is no such file.")
                           .arg(game);
            }
        }
        QTest::addRow("%d dpi, a 240-character folder's name", dpi)
            << dpi << QStringLiteral("DOSBox Not Started")
            << QStringLiteral(
                   "DOSBox could not be started from\n\u201cC:\\DOSBox\\DOSBox.exe\u201d."
                   "\n\nThe game's folder\n\u201cC:\\Games\\%1\u201d\ndoes not exist.")
                   .arg(folderName(240, false));
    }
}

// A path wider than the box breaks after a separator, at the last one that fits, whatever the
// font is sized to at the screen's DPI: every line the box shows is inside its label and the
// box, no folder's name is parted where a line could hold it, and the box's text, which the
// player copies, is the path as it is.
void TestWarningBox::longPathShownWhole()
{
    QFETCH(int, dpi);
    QFETCH(QString, title);
    QFETCH(QString, text);

    const FontAtDpi font(dpi);
    WarningBox box(title, text);
    box.setStandardButtons(QMessageBox::Ok);
    // Shown as the launcher shows its boxes, modal; what it copies, and where its parts stand,
    // is read while it is, and it is then answered. Its controls keep their places.
    QString copied;
    QTimer::singleShot(50, &box, [&box, &copied] {
#ifdef Q_OS_WIN
        // Ctrl+C, as Windows' own boxes copy.
        QApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        copied = QApplication::clipboard()->text();
#endif
        box.accept();
    });
    box.exec();
    QCOMPARE(box.text(), text);
#ifdef Q_OS_WIN
    // The path as it is, to paste into Explorer.
    QVERIFY2(copied.contains(QLatin1Char('\n') + text + QLatin1Char('\n')), qPrintable(copied));
#endif

    const int screen = box.screen()->availableGeometry().width();
    const int boxLimit = screen <= 1024 ? screen : qMin(screen - 480, 1000);
    QVERIFY2(box.width() <= boxLimit, qPrintable(QString::number(box.width())));
    // The label that shows the text, in the box.
    QLabel *label = nullptr;
    for (auto *candidate : box.findChildren<QLabel *>()) {
        if (!candidate->isHidden() && candidate->text() == text)
            label = candidate;
    }
    QVERIFY2(label, "no label shows the text");
    QVERIFY(box.rect().contains(QRect(label->mapTo(&box, QPoint(0, 0)), label->size())));
    const QFontMetrics metrics = label->fontMetrics();
    const int width = label->contentsRect().width();
    const auto *pathLabel = qobject_cast<const PathLabel *>(label);
    if (!pathLabel) {
        // Where the box holds every path whole, it shows each on a line of its own.
        for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
            if (paragraph.startsWith(QChar(0x201C)))
                QVERIFY2(metrics.horizontalAdvance(paragraph) <= width, qPrintable(paragraph));
        }
        return;
    }
    const QStringList lines = pathLabel->shownLines();
    QVERIFY(int(lines.size()) * metrics.height() <= label->contentsRect().height());

    // The lines of each paragraph, joined, are the paragraph.
    int next = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString shown;
        const int first = next;
        while (next < lines.size() && shown.size() < paragraph.size())
            shown += lines.at(next++);
        if (paragraph.isEmpty())
            QCOMPARE(lines.at(next++), QString());
        QCOMPARE(shown, paragraph);
        for (int i = first; i < next; ++i) {
            const QString &line = lines.at(i);
            QVERIFY2(metrics.horizontalAdvance(line) <= width,
                qPrintable(QStringLiteral("wider than %1: %2").arg(width).arg(line)));
            if (!paragraph.startsWith(QChar(0x201C)) || i + 1 == next)
                continue;
            // A path's line ends after a separator where the next line's first name would not
            // have fitted on it; else within a name wider than a line.
            const QString piece = firstPiece(lines.at(i + 1));
            if (line.endsWith(QLatin1Char('\\')) || line.endsWith(QLatin1Char('/'))) {
                QVERIFY2(metrics.horizontalAdvance(line + piece) > width,
                    qPrintable(QStringLiteral("%1 would have fitted after %2").arg(piece, line)));
            } else {
                const int separator
                    = qMax(line.lastIndexOf(QLatin1Char('\\')), line.lastIndexOf(QLatin1Char('/')));
                const QString name = line.mid(separator + 1) + piece;
                QVERIFY2(metrics.horizontalAdvance(name) > width,
                    qPrintable(QStringLiteral("%1 parted, though a line holds it").arg(name)));
            }
        }
    }
    QCOMPARE(next, int(lines.size()));
}

QTEST_MAIN(TestWarningBox)
#include "tst_warningbox.moc"
