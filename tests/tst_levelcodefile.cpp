#include "levelcodefile.h"
#include "testsupport.h"

#include <QFileInfo>
#include <QtTest>

using namespace TestSupport;

class TestLevelCodeFile : public QObject
{
    Q_OBJECT

private slots:
    void readCode_data();
    void readCode();
    void rewrite_data();
    void rewrite();
    void readBackAfterRewrite_data();
    void readBackAfterRewrite();
    void missingFileReadsEmptyAndIsCreatedEmpty();
    void directoryInPlaceOfFile();
    void rewriteFollowsSymlink();
    void rewriteKeepsPermissions();
    void unreadableFileIsLeftUntouched();
    void lockedFolderIsWrittenInPlace();
};

void TestLevelCodeFile::readCode_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("code");

    QTest::newRow("plain") << QByteArray("[autoexec]\nzelkor 12\n") << QStringLiteral("12");
    QTest::newRow("blanks, tab and capitals")
        << QByteArray("  ZELKOR\t12   AB\r\n") << QStringLiteral("AB");
    QTest::newRow("bare command word first") << QByteArray("zelkor\nzelkor 5\n") << QString();
    QTest::newRow("first of two lines")
        << QByteArray("zelkor 1\nzelkor 2\n") << QStringLiteral("1");
    QTest::newRow("longer word counts")
        << QByteArray("mount c .\nzelkorx 9\n") << QStringLiteral("9");
    QTest::newRow("command word inside a line does not count")
        << QByteArray("rem zelkor 3\nzelkor 4\n") << QStringLiteral("4");
    QTest::newRow("no level-code line") << QByteArray("[autoexec]\nmount c .\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    QTest::newRow("blank after the code") << QByteArray("zelkor 12 \n") << QStringLiteral("12");
    QTest::newRow("last line without line end") << QByteArray("zelkor 42") << QStringLiteral("42");
    QTest::newRow("lone carriage return separates words")
        << QByteArray("zelkor 1\r2\n") << QStringLiteral("2");
    QTest::newRow("unicode blanks separate words") << QByteArray("zelkor\xC2\xA0"
                                                                 "12\xE2\x80\x83"
                                                                 "AB\n")
                                                   << QStringLiteral("AB");
    QTest::newRow("non-latin-1 code") << QByteArray("zelkor \xC5\xBB\xC3\xB3\xC5\x82w\n")
                                      << QStringLiteral("\u017B\u00F3\u0142w");
    QTest::newRow("utf-8 byte-order mark")
        << QByteArray("\xEF\xBB\xBFzelkor 7\n") << QStringLiteral("7");
    QTest::newRow("utf-16 byte-order mark") << fixture(QStringLiteral("utf16le-bom.conf"))
                                            << QStringLiteral("\u017B"
                                                              "B");
    QTest::newRow("invalid utf-8 read as latin-1")
        << fixture(QStringLiteral("latin1.conf")) << QStringLiteral("\u00C0\u00E9");
    QTest::newRow("zero bytes before the line")
        << fixture(QStringLiteral("zero-byte.conf")) << QStringLiteral("12");
}

void TestLevelCodeFile::readCode()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, code);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, content));
    QCOMPARE(loadCodeFromFile(), code);
}

void TestLevelCodeFile::rewrite_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("blanks, tab and capitals")
        << QByteArray("  ZELKOR\t12   AB\r\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("whole file is simplified")
        << fixture(QStringLiteral("game-crlf.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("game-crlf.expected"));
    QTest::newRow("empty code keeps the blank")
        << QByteArray("zelkor 12\n") << QString() << QByteArray("zelkor \n");
    QTest::newRow("inner blank is kept")
        << QByteArray("zelkor 12\n") << QStringLiteral("12 34") << QByteArray("zelkor 12 34\n");
    QTest::newRow("code is not trimmed")
        << QByteArray("zelkor 12\n") << QStringLiteral(" 5 ") << QByteArray("zelkor  5 \n");
    QTest::newRow("every level-code line is replaced")
        << QByteArray("zelkor 1\nmount c .\nZelkor 2\n") << QStringLiteral("77")
        << QByteArray("zelkor 77\nmount c .\nzelkor 77\n");
    QTest::newRow("longer word is replaced")
        << QByteArray("zelkorx 9\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("bare command word is replaced")
        << QByteArray("zelkor\n") << QStringLiteral("77") << QByteArray("zelkor 77\n");
    QTest::newRow("no level-code line, none added")
        << QByteArray("[autoexec]\r\nmount c .") << QStringLiteral("77")
        << QByteArray("[autoexec]\nmount c .\n");
    QTest::newRow("empty file stays empty") << QByteArray() << QStringLiteral("77") << QByteArray();
    QTest::newRow("blank lines are kept")
        << QByteArray("\n\nzelkor 1\n\n") << QStringLiteral("2") << QByteArray("\n\nzelkor 2\n\n");
    QTest::newRow("non-latin-1 text is kept")
        << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 1\n") << QStringLiteral("77")
        << QByteArray("rem \xC5\xBB\xC3\xB3\xC5\x82w\nzelkor 77\n");
    QTest::newRow("non-latin-1 code in a unicode file")
        << QByteArray("zelkor 1\n") << QStringLiteral("\u017B1")
        << QByteArray("zelkor \xC5\xBB"
                      "1\n");
    QTest::newRow("utf-8 byte-order mark is kept")
        << QByteArray("\xEF\xBB\xBF  zelkor 1\n") << QStringLiteral("77")
        << QByteArray("\xEF\xBB\xBFzelkor 77\n");
    QTest::newRow("utf-16 file stays utf-16")
        << fixture(QStringLiteral("utf16le-bom.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf16le-bom.expected"));
    QTest::newRow("invalid utf-8 bytes are kept")
        << fixture(QStringLiteral("latin1.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("latin1.expected"));
    QTest::newRow("invalid utf-32 after its byte-order mark is kept")
        << fixture(QStringLiteral("utf32-invalid.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("utf32-invalid.expected"));
    QTest::newRow("code beyond latin-1 in a latin-1 file")
        << QByteArray("rem caf\xE9\nzelkor 1\n") << QStringLiteral("\u017B\u00E91")
        << QByteArray("rem caf\xE9\nzelkor ?\xE9"
                      "1\n");
    QTest::newRow("zero bytes are kept")
        << fixture(QStringLiteral("zero-byte.conf")) << QStringLiteral("77")
        << fixture(QStringLiteral("zero-byte.expected"));
}

void TestLevelCodeFile::rewrite()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, code);
    QFETCH(QByteArray, after);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, before));
    writeCodeToFile(code);
    QCOMPARE(readBytes(levelCodeFileName), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { levelCodeFileName });
}

void TestLevelCodeFile::readBackAfterRewrite_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("readBack");

    QTest::newRow("plain") << QStringLiteral("77") << QStringLiteral("77");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("inner blank") << QStringLiteral("12 34") << QStringLiteral("34");
    QTest::newRow("blanks around") << QStringLiteral(" 5 ") << QStringLiteral("5");
    QTest::newRow("tab inside") << QStringLiteral("1\t2") << QStringLiteral("2");
}

void TestLevelCodeFile::readBackAfterRewrite()
{
    QFETCH(QString, code);
    QFETCH(QString, readBack);

    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "[autoexec]\nzelkor 12\nexit\n"));
    writeCodeToFile(code);
    QCOMPARE(loadCodeFromFile(), readBack);
}

void TestLevelCodeFile::missingFileReadsEmptyAndIsCreatedEmpty()
{
    WorkingDirectory dir;
    QCOMPARE(loadCodeFromFile(), QString());
    writeCodeToFile(QStringLiteral("77"));
    QVERIFY(QFileInfo(levelCodeFileName).isFile());
    QCOMPARE(readBytes(levelCodeFileName), QByteArray());
}

void TestLevelCodeFile::directoryInPlaceOfFile()
{
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir(levelCodeFileName));
    QCOMPARE(loadCodeFromFile(), QString());
    writeCodeToFile(QStringLiteral("77"));
    QVERIFY(QFileInfo(levelCodeFileName).isDir());
}

void TestLevelCodeFile::rewriteFollowsSymlink()
{
    WorkingDirectory dir;
    QVERIFY(QDir().mkdir(QStringLiteral("game")));
    QVERIFY(writeBytes(QStringLiteral("game/real.conf"), "zelkor 12\n"));
    QVERIFY(QFile::link(QStringLiteral("game/real.conf"), levelCodeFileName));

    QCOMPARE(loadCodeFromFile(), QStringLiteral("12"));
    writeCodeToFile(QStringLiteral("77"));
    QVERIFY(QFileInfo(levelCodeFileName).isSymLink());
    QCOMPARE(readBytes(QStringLiteral("game/real.conf")), QByteArray("zelkor 77\n"));
}

void TestLevelCodeFile::rewriteKeepsPermissions()
{
    WorkingDirectory dir;
    QVERIFY(writeBytes(levelCodeFileName, "zelkor 12\n"));
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(levelCodeFileName, permissions));

    writeCodeToFile(QStringLiteral("77"));
    QCOMPARE(readBytes(levelCodeFileName), QByteArray("zelkor 77\n"));
    QCOMPARE(QFileInfo(levelCodeFileName).permissions() & 0x7077, permissions & 0x7077);
}

void TestLevelCodeFile::unreadableFileIsLeftUntouched()
{
    QTemporaryDir root;
    const QString folder = openFolder(root);
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    QVERIFY(writeBytes(file, "  zelkor 12\n"));
    QVERIFY(QFile::setPermissions(file, QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther));

    RUN_UNPRIVILEGED(read, folder, { QStringLiteral("read") });
    QCOMPARE(read.output, QByteArray("\n"));
    RUN_UNPRIVILEGED(written, folder, { QStringLiteral("write"), QStringLiteral("77") });
    QCOMPARE(readBytes(file), QByteArray("  zelkor 12\n"));
}

void TestLevelCodeFile::lockedFolderIsWrittenInPlace()
{
    QTemporaryDir root;
    const QString folder = openFolder(root);
    QVERIFY(QFile::setPermissions(folder,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
            | QFile::ExeOther));
    const QString file = folder + QLatin1Char('/') + levelCodeFileName;
    QVERIFY(writeBytes(file, "  zelkor 12\n"));
    QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6666)));

    RUN_UNPRIVILEGED(written, folder, { QStringLiteral("write"), QStringLiteral("77") });
    QCOMPARE(readBytes(file), QByteArray("zelkor 77\n"));
    RUN_UNPRIVILEGED(read, folder, { QStringLiteral("read") });
    QCOMPARE(read.output, QByteArray("77\n"));
}

QTEST_GUILESS_MAIN(TestLevelCodeFile)
#include "tst_levelcodefile.moc"
