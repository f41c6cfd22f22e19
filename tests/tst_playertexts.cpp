// Every text the other suites had translated while they ran, the player's sentences among them,
// is one that lupdate finds in the sources: none is hidden from a translator behind a helper
// that passes its text on, nor written where lupdate does not look. The suites note what they
// had translated (TextRecorder, testsupport.h) in PLAYER_TEXTS_DIR; where
// LAUNCHER_WINDOWS_PLAYER_TEXTS names a folder, what the Windows build's suites noted under Wine
// is looked up too.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// A text as lupdate and QCoreApplication::translate() name it: its context and its source.
using Text = QPair<QString, QString>;

bool isQtContext(const QByteArray &context)
{
    return context.size() > 1 && context.at(0) == 'Q' && QChar::isUpper(context.at(1));
}

QString rowName(const QString &suite, const Text &text)
{
    QString shown = text.second.left(60);
    shown.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return suite + QLatin1String(": ") + text.first + QLatin1String(": ") + shown;
}

} // namespace

class TestPlayerTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suitesNoteTheirTexts();
    void foundInTheSources_data();
    void foundInTheSources();

private:
    static QString windowsNotes();
    void readNotes(const QString &folder);

    QSet<Text> found;
    QHash<QString, QSet<Text>> recorded; // by suite
};

void TestPlayerTexts::initTestCase()
{
    const QString lupdate = QStringLiteral(LUPDATE);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString catalogue = work.filePath(QStringLiteral("texts.ts"));
    QProcess run;
    run.start(lupdate,
        { QStringLiteral("-silent"), QStringLiteral(SOURCE_DIR), QStringLiteral("-ts"),
            catalogue });
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
        run.readAllStandardError().constData());

    QFile file(catalogue);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            found.insert({ context, xml.readElementText() });
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    readNotes(QStringLiteral(PLAYER_TEXTS_DIR));
    if (!windowsNotes().isEmpty())
        readNotes(windowsNotes());
}

QString TestPlayerTexts::windowsNotes()
{
    return qEnvironmentVariable("LAUNCHER_WINDOWS_PLAYER_TEXTS");
}

void TestPlayerTexts::readNotes(const QString &folder)
{
    const QDir notes(folder);
    const QStringList files = notes.entryList({ QStringLiteral("*.txt") }, QDir::Files);
    for (const QString &name : files) {
        QFile note(notes.filePath(name));
        QVERIFY(note.open(QIODevice::ReadOnly));
        QSet<Text> &texts = recorded[QFileInfo(name).completeBaseName()];
        while (!note.atEnd()) {
            const QList<QByteArray> fields = note.readLine().chopped(1).split('\t');
            QCOMPARE(fields.size(), 2);
            // Qt's own texts (a box's buttons, an entry's menu) are Qt's to translate.
            if (isQtContext(fields.at(0)))
                continue;
            texts.insert({ QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(0))),
                QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(1))) });
        }
    }
}

// What the comparison rests on: the suites ran first and noted what the window, the click and
// the reasons had translated.
void TestPlayerTexts::suitesNoteTheirTexts()
{
    QVERIFY(recorded.value(QStringLiteral("tst_widget"))
                .contains({ QStringLiteral("Widget"), QStringLiteral("Launch Game") }));
    QVERIFY(
        recorded.value(QStringLiteral("tst_launchflow"))
            .contains({ QStringLiteral("LaunchFlow"), QStringLiteral("Level Code Not Saved") }));
    QVERIFY(recorded.value(QStringLiteral("tst_storecommand"))
                .contains({ QStringLiteral("StoreReason"), QStringLiteral("The disk is full.") }));
    QVERIFY(recorded.value(QStringLiteral("tst_storecommand"))
                .contains({ QStringLiteral("StoreCommand"),
                    QStringLiteral("The level code is not one word (it holds a blank or a line "
                                   "break); nothing was stored.") }));
    // Where the Windows build's notes are read, its suites ran under Wine first.
    if (!windowsNotes().isEmpty()) {
        QVERIFY(
            recorded.value(QStringLiteral("wine_tst_storecommand"))
                .contains({ QStringLiteral("StoreReason"), QStringLiteral("The disk is full.") }));
    }
    // And lupdate found what it was given.
    QVERIFY(found.contains({ QStringLiteral("Widget"), QStringLiteral("Launch Game") }));
}

void TestPlayerTexts::foundInTheSources_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QSet<Text> rows;
    for (auto suite = recorded.cbegin(); suite != recorded.cend(); ++suite) {
        for (const Text &text : suite.value()) {
            if (rows.contains(text))
                continue;
            rows.insert(text);
            QTest::newRow(qPrintable(rowName(suite.key(), text))) << text.first << text.second;
        }
    }
}

void TestPlayerTexts::foundInTheSources()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QVERIFY2(found.contains({ context, source }),
        qPrintable(QStringLiteral("not found by lupdate in the sources: ") + source));
}

QTEST_GUILESS_MAIN(TestPlayerTexts)
#include "tst_playertexts.moc"
