#include "filerewrite.h"

#include "retrywait.h"

#include <QString>

namespace {

// How often a try starts again at once: an open because the file was replaced while it was
// being opened, a new file beside the old one because a leftover had its name. More than a
// player's launchers can make happen in a row; fewer than would keep one spinning.
constexpr int immediateAttempts = 20;

// The name a new file beside the old one has, where it has one: the old one's followed by the
// launcher's own mark, which no person or editor gives a file. Only a file of that exact name
// can be a leftover of a killed launcher: every other name beside the file is the player's.
const QString besideSuffix = QStringLiteral(".vorrisk-launcher-new");

// Makes tries until one succeeds or tells why not: at once again where the file was replaced, or
// a leftover removed, meanwhile, a few times; after a pause where another program holds the
// file's lock, or another store the new file's name, until the wait is over (InUse) or the
// player ends it (Abandoned).
template <typename Try>
StoreError withRetries(Try tryOnce)
{
    RetryWait wait;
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
StoreError openUnder(
    LinkRule rule, QFile *file, const QString &path, FileAccess access, FileLocation *location)
{
    const StoreError error = withRetries([&](TryAgain *again) {
        return tryOpenRegularFile(file, path, access, location, rule, again);
    });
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

FileRewrite::FileRewrite(qint64 maxSize)
    : maxSize(maxSize)
{ }

StoreError FileRewrite::open(const QString &path, LinkRule rule)
{
    StoreError error = openUnder(rule, &file, path, FileAccess::ReadWriteLocked, &location);
    if (error == StoreError::None)
        error = readWhole(&file, maxSize, &old);
    if (error != StoreError::None)
        file.close();
    return error;
}

StoreError FileRewrite::replaceContent(const QByteArray &content, const Filling &filling)
{
    // A file with more than one name is one file: a replacement would part its names.
    const Strategy strategy = hasOtherNames(file) ? Strategy::InPlace : Strategy::Replace;
    switch (strategy) {
    case Strategy::Replace: {
        const Failure failure = replace(content);
        if (failure.stage == Stage::Done)
            return StoreError::None;
        if (!writesInPlaceAfter(failure.stage))
            return failure.error;
        [[fallthrough]];
    }
    case Strategy::InPlace:
        return writeInPlace(content, filling);
    }
    return StoreError::Other;
}

bool FileRewrite::writesInPlaceAfter(Stage stage)
{
    switch (stage) {
    case Stage::CreateBeside:
    case Stage::KeepAccess:
    case Stage::PutInPlace:
        return true;
    case Stage::Done:
    case Stage::Write:
    case Stage::Reclaim:
        break;
    }
    return false;
}

FileRewrite::Failure FileRewrite::replace(const QByteArray &content)
{
    QFile replacement;
    FileLocation replacementLocation;
    StoreError error = withRetries([&](TryAgain *again) {
        return tryCreateFileBeside(
            location, besideSuffix, &replacement, &replacementLocation, again);
    });
    if (error != StoreError::None)
        return { Stage::CreateBeside, error };
    if (!copyAccess(file, replacement)) {
        removeFile(&replacement, replacementLocation);
        return { Stage::KeepAccess, StoreError::PermissionDenied };
    }
    // Written and on disk, each step checked, before it replaces anything.
    error = writeAt(&replacement, 0, content.constData(), content.size());
    if (error == StoreError::None)
        error = flushToDisk(&replacement);
    if (error != StoreError::None) {
        removeFile(&replacement, replacementLocation);
        return { Stage::Write, error };
    }
    error = withRetries([&](TryAgain *again) {
        return tryReplaceFile(
            &file, location, &replacement, replacementLocation, besideSuffix, again);
    });
    if (error == StoreError::None)
        return { Stage::Done, error };
    removeFile(&replacement, replacementLocation);
    // Where the old file had to be let go of, it is taken again, and written only if nobody
    // changed it meanwhile.
    if (!file.isOpen()) {
        const StoreError reopened
            = withRetries([&](TryAgain *again) { return tryReopen(&file, location, again); });
        if (reopened != StoreError::None)
            return { Stage::Reclaim, reopened };
    }
    QByteArray now;
    const StoreError reread = file.seek(0) ? readWhole(&file, maxSize, &now) : StoreError::Other;
    if (reread != StoreError::None)
        return { Stage::Reclaim, reread };
    if (now != old)
        return { Stage::Reclaim, StoreError::KeptChanging };
    return { Stage::PutInPlace, error };
}

// One write changes the file from old to new: a size limit is checked and the room for a larger
// file set aside first, without changing what it holds, so that they stop the write before it
// starts; and a smaller content of up to atomicWriteSize is filled up to the old size, so that
// no cut follows the write. The next rewrite drops the blanks again, so the file grows no
// larger than its largest content. (A larger file is cut after the write, and a larger file that
// grows where the system cannot set room aside grows first with its new end: see growTailFirst().)
StoreError FileRewrite::writeInPlace(const QByteArray &content, const Filling &filling)
{
    const qint64 oldSize = old.size();
    QByteArray data = content;
    const qint64 missing = oldSize - data.size();
    if (missing > 0 && oldSize <= atomicWriteSize && !filling.blank.isEmpty()
        && !filling.lineEnd.isEmpty() && data.endsWith(filling.lineEnd)
        && missing % filling.blank.size() == 0) {
        data.insert(data.size() - filling.lineEnd.size(),
            filling.blank.repeated(int(missing / filling.blank.size())));
    }
    const qint64 newSize = data.size();
    bool reserved = false;
    StoreError error = reserveSpace(&file, newSize, &reserved);
    if (error != StoreError::None)
        return error;
    if (newSize > oldSize && !reserved && newSize > atomicWriteSize)
        return growTailFirst(data);
    error = writeAt(&file, 0, data.constData(), newSize);
    if (error != StoreError::None) {
        // Whatever part of the write was made is undone.
        writeAt(&file, 0, old.constData(), oldSize);
        resizeFile(&file, oldSize);
        return error;
    }
    if (newSize < oldSize)
        error = resizeFile(&file, newSize);
    if (error == StoreError::None)
        error = flushToDisk(&file);
    return error;
}

// Where no room can be set aside: the file first grows to its new size with the new content's
// end, and is cut back to its old size if that fails, so that a full disk stops the rewrite
// before any old byte changes; then its beginning is overwritten. A process killed in between
// leaves the old beginning before the new end.
StoreError FileRewrite::growTailFirst(const QByteArray &content)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = content.size();
    StoreError error = resizeFile(&file, newSize);
    if (error == StoreError::None)
        error = writeAt(&file, oldSize, content.constData() + oldSize, newSize - oldSize);
    if (error == StoreError::None)
        error = flushToDisk(&file);
    if (error != StoreError::None) {
        resizeFile(&file, oldSize);
        return error;
    }
    error = writeAt(&file, 0, content.constData(), oldSize);
    if (error == StoreError::None)
        error = flushToDisk(&file);
    return error;
}
