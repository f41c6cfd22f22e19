#include "filerewrite.h"

#include "retrywait.h"

#include <QString>

namespace {

// How often a try starts again at once: an open because the file was replaced while it was
// being opened, a new file beside the old one because a leftover had its name. More than a
// player's launchers can make happen in a row; fewer than would keep one spinning.
constexpr int immediateAttempts = 20;

// Makes tries until one succeeds or tells why not: at once again where the file was replaced, or
// a leftover removed, meanwhile, a few times; after a pause where another program holds the
// file's lock, or another store the new file's name, until the wait is over (InUse) or the
// player ends it (Abandoned).
template <typename Try>
StoreError withRetries(Try tryOnce, const std::function<bool()> &stillWanted = {})
{
    RetryWait wait(stillWanted);
    for (int attempt = 0; attempt < immediateAttempts;) {
        TryAgain again = TryAgain::No;
        const StoreError error = tryOnce(&again);
        switch (again) {
        case TryAgain::No:
            return error;
        case TryAgain::AtOnce:
            ++attempt;
            break;
        case TryAgain::WhenUnlocked:
            if (!wait.pause())
                return wait.wasEnded() ? StoreError::Abandoned : StoreError::InUse;
            break;
        }
    }
    return StoreError::KeptChanging;
}

// Reads the open file whole, but never more than one byte past maxSize.
StoreError readWhole(QFile *file, qint64 maxSize, QByteArray *bytes)
{
    if (file->size() > maxSize)
        return StoreError::TooLarge;
    // One byte more than the file holds now shows where it ends; a file that grows meanwhile is
    // read on up to the limit.
    qint64 capacity = qMin(file->size() + 1, maxSize + 1);
    bytes->resize(int(capacity));
    qint64 size = 0;
    for (;;) {
        const qint64 read = file->read(bytes->data() + size, capacity - size);
        if (read < 0)
            return StoreError::Other;
        if (read == 0)
            break;
        size += read;
        if (size == capacity) {
            if (capacity > maxSize)
                return StoreError::TooLarge;
            capacity = qMin(capacity * 2, maxSize + 1);
            bytes->resize(int(capacity));
        }
    }
    bytes->resize(int(size));
    return StoreError::None;
}

// Writes size bytes at offset, each call into the system checked.
StoreError writeAt(QFileDevice *file, qint64 offset, const char *data, qint64 size)
{
    while (size > 0) {
        qint64 written = 0;
        const StoreError error
            = writeSomeAt(file, offset, data, qMin<qint64>(size, 1 << 30), &written);
        if (error != StoreError::None)
            return error;
        if (written == 0)
            return StoreError::NoRoom;
        data += written;
        offset += written;
        size -= written;
    }
    return StoreError::None;
}

// Opens the file as tryOpenRegularFile() does, trying again as withRetries() does; under
// LinkRule::FileItself, a file with other names is let go of.
StoreError openUnder(LinkRule rule, QFile *file, const QString &path, FileAccess access,
    FileLocation *location, const std::function<bool()> &stillWanted = {})
{
    const StoreError error = withRetries(
        [&](TryAgain *again) {
            return tryOpenRegularFile(file, path, access, location, rule, again);
        },
        stillWanted);
    if (error != StoreError::None || rule != LinkRule::FileItself || !hasOtherNames(*file))
        return error;
    file->close();
    return StoreError::OtherNames;
}

} // namespace

StoreError readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes, LinkRule rule)
{
    QFile file;
    StoreError error = openUnder(rule, &file, path, FileAccess::Read, nullptr);
    if (error == StoreError::None)
        error = readWhole(&file, maxSize, bytes);
    return error;
}

FileRewrite::FileRewrite(qint64 maxSize, LinkRule rule, std::function<bool()> stillWanted)
    : maxSize(maxSize)
    , rule(rule)
    , stillWanted(std::move(stillWanted))
{ }

StoreError FileRewrite::open(const QString &path)
{
    StoreError error
        = openUnder(rule, &file, path, FileAccess::ReadWriteLocked, &location, stillWanted);
    if (error == StoreError::None)
        error = readWhole(&file, maxSize, &old);
    if (error != StoreError::None)
        file.close();
    return error;
}

StoreError FileRewrite::replaceContent(const QByteArray &content, const Padding &padding)
{
    return replaceContent(content, padding, facts());
}

StoreError FileRewrite::replaceContent(
    const QByteArray &content, const Padding &padding, const WriteFacts &facts)
{
    return writeAs(chooseWriteWay(facts), facts, content, padding);
}

WriteFacts FileRewrite::facts() const
{
    return writeFactsOf(file, location);
}

StoreError FileRewrite::writeAs(
    const WriteChoice &choice, WriteFacts facts, const QByteArray &content, const Padding &padding)
{
    switch (choice.way) {
    case WriteWay::Refuse:
        return choice.reason;
    case WriteWay::InPlace:
        return overwrite(content, padding);
    case WriteWay::Replace:
        break;
    }
    bool refused = false;
    const StoreError error = replace(content, &refused);
    if (!refused)
        return error;
    // Nothing has been written yet: the file goes the way of one that a new file cannot stand in
    // for.
    facts.newFileRefused = true;
    const WriteChoice instead = chooseWriteWay(facts);
    return instead.way == WriteWay::Refuse ? instead.reason : overwrite(content, padding);
}

// *refused tells where the new file, once made, could not be given what the old one has: it is
// removed again before anything else is written. Every other failure is the store's answer, as
// a safe save's is: the folder was to take the new file.
StoreError FileRewrite::replace(const QByteArray &content, bool *refused)
{
    *refused = false;
    QFile replacement;
    FileLocation replacementLocation;
    StoreError error = withRetries(
        [&](TryAgain *again) {
            return tryCreateFileBeside(location, &replacement, &replacementLocation, again);
        },
        stillWanted);
    if (error != StoreError::None)
        return error;
    if (!copyAccess(file, replacement)) {
        removeFile(&replacement, replacementLocation);
        *refused = true;
        return StoreError::PermissionDenied;
    }
    // Written and on disk, each step checked, before it replaces anything.
    error = writeAt(&replacement, 0, content.constData(), content.size());
    if (error == StoreError::None)
        error = flushToDisk(&replacement);
    if (error == StoreError::None) {
        error = withRetries(
            [&](TryAgain *again) {
                return tryNameFileBeside(location, &replacement, &replacementLocation, again);
            },
            stillWanted);
    }
    if (error == StoreError::None)
        error = replaceFile(&file, location, &replacement, replacementLocation);
    if (error != StoreError::None)
        removeFile(&replacement, replacementLocation);
    return error;
}

// A shorter content with blanks before the line end that follows the last byte that changes, so
// that the rest of the file keeps its place.
QByteArray FileRewrite::padded(const QByteArray &content, const Padding &padding) const
{
    const qint64 missing = old.size() - content.size();
    if (missing <= 0)
        return content;
    const qint64 unit = padding.blank.size();
    const qint64 lineEndSize = padding.lineEnd.size();
    // The end that content and the old file share stays; the blanks go before the first line
    // end in content at or after it, on a character's boundary (every encoding here has
    // characters of the blank's size, and a mark of a multiple of it). Where the change reaches
    // the end, they go before the last line end.
    qint64 shared = 0;
    while (shared < content.size()
        && content.at(content.size() - 1 - shared) == old.at(old.size() - 1 - shared)) {
        ++shared;
    }
    qint64 at = qMax<qint64>(qMin(content.size() - shared, content.size() - lineEndSize), 0) / unit
        * unit;
    // Content ends with a line end: one is found there at the latest.
    while (at + lineEndSize < content.size()
        && QByteArray::fromRawData(content.constData() + at, int(lineEndSize)) != padding.lineEnd) {
        at += unit;
    }
    QByteArray result = content;
    return result.insert(int(at), padding.blank.repeated(int(missing / unit)));
}

// One write changes the file from old to new: the bytes from the first that changes to the last
// (padded, the file does not shrink, so no cut follows). Within one page it is made whole or
// not at all when its process is killed; a longer one may stop between pages. Before it, a size
// limit is checked and the room for a larger file set aside without changing what it holds, so
// that they stop the write before it starts.
StoreError FileRewrite::overwrite(const QByteArray &content, const Padding &padding)
{
    const QByteArray data = padded(content, padding);
    const qint64 oldSize = old.size();
    const qint64 newSize = data.size();
    qint64 first = 0;
    while (first < oldSize && old.at(first) == data.at(first))
        ++first;
    qint64 end = newSize;
    if (newSize == oldSize) {
        while (end > first && old.at(end - 1) == data.at(end - 1))
            --end;
    }
    if (first == end)
        return StoreError::None;
    StoreError error = reserveSpace(&file, newSize);
    if (error == StoreError::None)
        error = writeAt(&file, first, data.constData() + first, end - first);
    if (error == StoreError::None)
        error = flushToDisk(&file);
    return error;
}
