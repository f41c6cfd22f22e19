/*
 * Runs one table-driven test over the list of used codes, which UsedCodes keeps in a file below
 * XDG_CONFIG_HOME; that variable is pointed at a temporary folder before the first row. Each row
 * puts something, or nothing, at the list's path, remembers codes, forgets them if asked, and
 * compares what is read back. A settings file beside the list must keep its bytes throughout. Rows
 * share the temporary folder, so each one starts by clearing it.
 */
#include "testsupport.h"
#include "usedcodes.h"

#include <QtTest>

#include <sys/stat.h>

using namespace TestSupport;

namespace {

// What stands where the list is kept before a row runs.
enum class Before
{
    // The folder and the settings file beside the list exist even then.
    Nothing,
    Garbage,
    Fifo,
    Folder,
    ListWithNonCodes
};

} // namespace

// addColumn and QFETCH need the enum as a Qt metatype, and the macro must stand outside the
// namespace.
Q_DECLARE_METATYPE(Before)

class TestUsedCodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void keep_data();
    void keep();

private:
    QTemporaryDir config;
    QString file() const
    {
        return config.filePath(QStringLiteral("Pellucor/VorriskLauncher.conf"));
    }
    QString installationFile() const
    {
        return config.filePath(QStringLiteral("Pellucor/TORVANIQ.conf"));
    }
};

void TestUsedCodes::initTestCase()
{
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
}

void TestUsedCodes::keep_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<QStringList>("remembered"); // in this order
    QTest::addColumn<bool>("forget"); // "Forget Used Codes" after them
    QTest::addColumn<QStringList>("offered"); // what is read afterwards, most recent first

    const QStringList none;
    QTest::newRow("nothing kept yet") << Before::Nothing << none << false << none;
    QTest::newRow("a stored code is offered")
        << Before::Nothing << QStringList { QStringLiteral("12") } << false
        << QStringList { QStringLiteral("12") };
    QTest::newRow("most recent first")
        << Before::Nothing
        << QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3") } << false
        << QStringList { QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1") };
    QTest::newRow("a code used again moves to the front, once")
        << Before::Nothing
        << QStringList { QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1") } << false
        << QStringList { QStringLiteral("1"), QStringLiteral("2") };
    QStringList many;
    QStringList fifty;
    for (int i = 1; i <= 55; ++i)
        many << QStringLiteral("code%1").arg(i);
    // Counts from 55 down to 6, which makes 50 codes: code55 comes first, and code1 to code5, the
    // oldest, are gone.
    for (int i = 55; i > 5; --i)
        fifty << QStringLiteral("code%1").arg(i);
    QTest::newRow("at most 50, the oldest go") << Before::Nothing << many << false << fifty;
    const QString longest(256, QLatin1Char('7'));
    // The 257 characters are remembered last and use another digit, so a cut or kept copy would
    // show up at the front.
    QTest::newRow("256 characters are kept, 257 are not")
        << Before::Nothing << QStringList { longest, QString(257, QLatin1Char('8')) } << false
        << QStringList { longest };
    QTest::newRow("not a code: not kept")
        << Before::Nothing << QStringList { QString(), QStringLiteral("A B") } << false << none;
    QTest::newRow("Forget Used Codes empties the list")
        << Before::Nothing << QStringList { QStringLiteral("1"), QStringLiteral("2") } << true
        << none;
    QTest::newRow("garbage reads as empty, and gives way to the list")
        << Before::Garbage << QStringList { QStringLiteral("7") } << false
        << QStringList { QStringLiteral("7") };
    QTest::newRow("garbage alone reads as empty") << Before::Garbage << none << false << none;
    // Nothing waits on a FIFO, and it is left as it is.
    QTest::newRow("a FIFO reads as empty, and takes nothing")
        << Before::Fifo << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("a folder reads as empty, and takes nothing")
        << Before::Folder << QStringList { QStringLiteral("7") } << false << none;
    QTest::newRow("what is no code in a list is passed over")
        << Before::ListWithNonCodes << none << false
        << QStringList { QStringLiteral("good"), QStringLiteral("also") };
}

void TestUsedCodes::keep()
{
    QFETCH(Before, before);
    QFETCH(QStringList, remembered);
    QFETCH(bool, forget);
    QFETCH(QStringList, offered);

    // Removes what the row before left, be it a FIFO or a folder. The folder is then made again,
    // because the files below need it.
    QDir(config.filePath(QStringLiteral("Pellucor"))).removeRecursively();
    QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Pellucor"))));
    const QByteArray installation(
        "[General]\nDOSBOXFOLDER=C:\\\\DOSBox\nPATH=C:\\\\Games\\\\Zelkor\n");
    QVERIFY(writeBytes(installationFile(), installation));
    const QByteArray path = QFile::encodeName(file());
    switch (before) {
    case Before::Nothing:
        break;
    case Before::Garbage:
        // The length is given because the first byte is zero, where a C string would end.
        QVERIFY(writeBytes(file(), QByteArray("\x00\xFF[[[=\n\x01UsedCodes\x7F", 18)));
        break;
    case Before::Fifo:
        QCOMPARE(mkfifo(path.constData(), 0600), 0);
        break;
    case Before::Folder:
        QVERIFY(QDir().mkdir(file()));
        break;
    case Before::ListWithNonCodes:
        // Split at the commas: good, A B, an empty entry, 300 x's, also, good. The blank, the
        // empty entry and the length over 256 rule out three, and the second good is a repeat,
        // which leaves good, also.
        QVERIFY(writeBytes(file(),
            "[General]\nUsedCodes=good, A B, , " + QByteArray(300, 'x') + ", also, good\n"));
        break;
    }

    for (const QString &code : qAsConst(remembered))
        UsedCodes::remember(code);
    if (forget)
        UsedCodes::forget();
    QCOMPARE(UsedCodes::read(), offered);

    QCOMPARE(readBytes(installationFile()), installation);
    struct stat status;
    // lstat only looks at the path, so it cannot wait on a FIFO as opening one could. Where
    // nothing exists it fails, and status is not read. The comparison works both ways: other rows
    // must not end with a FIFO.
    QCOMPARE(
        lstat(path.constData(), &status) == 0 && S_ISFIFO(status.st_mode), before == Before::Fifo);
    QCOMPARE(QFileInfo(file()).isDir(), before == Before::Folder);
}

QTEST_GUILESS_MAIN(TestUsedCodes)
#include "tst_usedcodes.moc"
