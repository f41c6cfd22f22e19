#include "testsupport.h"
#include "warningbox.h"

#include <QStyle>
#include <QtTest>

using namespace TestSupport;

class TestWarningBox : public QObject
{
    Q_OBJECT

private slots:
    void textShownWhole_data();
    void textShownWhole();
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

QTEST_MAIN(TestWarningBox)
#include "tst_warningbox.moc"
