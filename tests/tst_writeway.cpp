// How a file takes new content, decided from what is known of it and its folder before anything
// is written: each fact alone, and together.
#include "writeway.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(WriteFacts)
Q_DECLARE_METATYPE(WriteWay)
Q_DECLARE_METATYPE(StoreError)

namespace {

// The facts of an ordinary file, changed as a row says.
WriteFacts factsWith(const std::function<void(WriteFacts *)> &change)
{
    WriteFacts facts;
    change(&facts);
    return facts;
}

} // namespace

class TestWriteWay : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestWriteWay::choice_data()
{
    QTest::addColumn<WriteFacts>("facts");
    QTest::addColumn<WriteWay>("way");
    QTest::addColumn<StoreError>("reason");

    const WriteWay replace = WriteWay::Replace;
    const WriteWay inPlace = WriteWay::InPlace;
    const StoreError none = StoreError::None;

    QTest::newRow("an ordinary file: replaced") << WriteFacts() << replace << none;
    // A new file leaves the other names with the old bytes, as after an editor's save.
    QTest::newRow("other names: replaced")
        << factsWith([](WriteFacts *f) { f->otherNames = true; }) << replace << none;

    QTest::newRow("folder takes no new file: in place")
        << factsWith([](WriteFacts *f) { f->folderTakesNewFile = false; }) << inPlace << none;
    QTest::newRow("mounted on the file: in place")
        << factsWith([](WriteFacts *f) { f->mountedOnFile = true; }) << inPlace << none;
    QTest::newRow("owner cannot be given: in place")
        << factsWith([](WriteFacts *f) { f->ownerCanBeGiven = false; }) << inPlace << none;
    QTest::newRow("streams, compressed, encrypted or sparse: in place")
        << factsWith([](WriteFacts *f) { f->keepsMoreThanData = true; }) << inPlace << none;
    QTest::newRow("a Unix mode aside (Wine): in place")
        << factsWith([](WriteFacts *f) { f->unixModeAside = true; }) << inPlace << none;
    QTest::newRow("the new file was refused an attribute: in place")
        << factsWith([](WriteFacts *f) { f->newFileRefused = true; }) << inPlace << none;

    // Overwritten, every name would take the new content.
    const auto refused = [](const std::function<void(WriteFacts *)> &change) {
        return factsWith([change](WriteFacts *f) {
            change(f);
            f->otherNames = true;
        });
    };
    QTest::newRow("folder takes no new file, other names: refused")
        << refused([](WriteFacts *f) { f->folderTakesNewFile = false; }) << WriteWay::Refuse
        << StoreError::OtherNamesInPlace;
    QTest::newRow("mounted on the file, other names: refused")
        << refused([](WriteFacts *f) { f->mountedOnFile = true; }) << WriteWay::Refuse
        << StoreError::OtherNamesNotReplaceable;
    QTest::newRow("owner cannot be given, other names: refused")
        << refused([](WriteFacts *f) { f->ownerCanBeGiven = false; }) << WriteWay::Refuse
        << StoreError::OtherNamesNotReplaceable;
    QTest::newRow("a Unix mode aside, other names: refused")
        << refused([](WriteFacts *f) { f->unixModeAside = true; }) << WriteWay::Refuse
        << StoreError::OtherNamesNotReplaceable;
    QTest::newRow("the new file was refused an attribute, other names: refused")
        << refused([](WriteFacts *f) { f->newFileRefused = true; }) << WriteWay::Refuse
        << StoreError::OtherNamesNotReplaceable;

    // Together, as a player's game under Wine in a folder the player may not add to.
    QTest::newRow("several reasons for in place") << factsWith([](WriteFacts *f) {
        f->folderTakesNewFile = false;
        f->ownerCanBeGiven = false;
        f->unixModeAside = true;
    }) << inPlace << none;
    QTest::newRow("every reason for in place, other names: refused") << factsWith(
        [](WriteFacts *f) {
            f->folderTakesNewFile = false;
            f->mountedOnFile = true;
            f->otherNames = true;
            f->ownerCanBeGiven = false;
            f->keepsMoreThanData = true;
            f->unixModeAside = true;
            f->newFileRefused = true;
        }) << WriteWay::Refuse << StoreError::OtherNamesNotReplaceable;
}

void TestWriteWay::choice()
{
    QFETCH(WriteFacts, facts);
    QFETCH(WriteWay, way);
    QFETCH(StoreError, reason);

    const WriteChoice choice = chooseWriteWay(facts);
    QCOMPARE(choice.way, way);
    QCOMPARE(choice.reason, reason);
}

QTEST_GUILESS_MAIN(TestWriteWay)
#include "tst_writeway.moc"
