#include "filerewrite.h"

#include <QString>

namespace {

// Reads the open file whole, but never more than one byte past maxSize.
FileError readWhole(QFile *file, qint64 maxSize, QByteArray *bytes)
{
    if (file->size() > maxSize)
        return FileError::TooLarge;
    // One byte more than the file holds now shows where it ends; a file that grows meanwhile is
    // read on up to the limit.
    qint64 capacity = qMin(file->size() + 1, maxSize + 1);
    bytes->resize(int(capacity));
    qint64 size = 0;
    for (;;) {
        const qint64 read = file->read(bytes->data() + size, capacity - size);
        if (read < 0)
            return FileError::Other;
        if (read == 0)
            break;
        size += read;
        if (size == capacity) {
            if (capacity > maxSize)
                return FileError::TooLarge;
            capacity = qMin(capacity * 2, maxSize + 1);
            bytes->resize(int(capacity));
        }
    }
    bytes->resize(int(size));
    return FileError::None;
}

// Writes size bytes at offset, each call into the system checked.
FileError writeAt(QFileDevice *file, qint64 offset, const char *data, qint64 size)
{
    while (size > 0) {
        qint64 written = 0;
        const FileError error
            = writeSomeAt(file, offset, data, qMin<qint64>(size, 1 << 30), &written);
        if (error != FileError::None)
            return error;
        if (written == 0)
            return FileError::NoRoom;
        data += written;
        offset += written;
        size -= written;
    }
    return FileError::None;
}

// Opens the file as openRegularFile() does; under LinkRule::FileItself, a file with other names
// is let go of.
FileError openUnder(
    LinkRule rule, QFile *file, const QString &path, FileAccess access, FileLocation *location)
{
    const FileError error = openRegularFile(file, path, access, location, rule);
    if (error != FileError::None || rule != LinkRule::FileItself || !hasOtherNames(*file))
        return error;
    file->close();
    return FileError::OtherNames;
}

} // namespace

FileError readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes, LinkRule rule)
{
    QFile file;
    FileError error = openUnder(rule, &file, path, FileAccess::Read, nullptr);
    if (error == FileError::None)
        error = readWhole(&file, maxSize, bytes);
    return error;
}

FileRewrite::FileRewrite(qint64 maxSize)
    : maxSize(maxSize)
{ }

FileError FileRewrite::open(const QString &path, LinkRule rule)
{
    FileError error = openUnder(rule, &file, path, FileAccess::ReadWriteLocked, &location);
    if (error == FileError::None)
        error = readWhole(&file, maxSize, &old);
    if (error != FileError::None)
        file.close();
    return error;
}

FileError FileRewrite::replaceContent(const QByteArray &content)
{
    // A file with more than one name is one file: a replacement would part its names.
    const Strategy strategy = hasOtherNames(file) ? Strategy::InPlace : Strategy::Replace;
    switch (strategy) {
    case Strategy::Replace: {
        const Failure failure = replace(content);
        if (failure.stage == Stage::Done)
            return FileError::None;
        if (!writesInPlaceAfter(failure.stage))
            return failure.error;
        [[fallthrough]];
    }
    case Strategy::InPlace:
        return writeInPlace(content);
    }
    return FileError::Other;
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
    FileError error = createFileBeside(location, &replacement, &replacementLocation);
    if (error != FileError::None)
        return { Stage::CreateBeside, error };
    if (!copyAccess(file, replacement)) {
        removeFile(&replacement, replacementLocation);
        return { Stage::KeepAccess, FileError::PermissionDenied };
    }
    // Written and on disk, each step checked, before it replaces anything.
    error = writeAt(&replacement, 0, content.constData(), content.size());
    if (error == FileError::None)
        error = flushToDisk(&replacement);
    if (error != FileError::None) {
        removeFile(&replacement, replacementLocation);
        return { Stage::Write, error };
    }
    error = replaceFile(&file, location, &replacement, replacementLocation);
    if (error == FileError::None)
        return { Stage::Done, error };
    removeFile(&replacement, replacementLocation);
    // Where the old file had to be let go of, it is written only if nobody changed it meanwhile.
    if (!file.isOpen())
        return { Stage::Reclaim, error };
    QByteArray now;
    const FileError reread = file.seek(0) ? readWhole(&file, maxSize, &now) : FileError::Other;
    if (reread != FileError::None)
        return { Stage::Reclaim, reread };
    if (now != old)
        return { Stage::Reclaim, FileError::KeptChanging };
    return { Stage::PutInPlace, error };
}

// Makes sure the new content fits before any old byte changes, so that a full disk or a size
// limit stops the write while the file is as it was: the file first grows to its new size with
// the new content's tail, and is cut back to its old size if that fails; or else the last byte
// to be overwritten is written again as it is. Then the rest is overwritten and the file cut to
// its new length.
FileError FileRewrite::writeInPlace(const QByteArray &content)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = content.size();
    const qint64 head = qMin(oldSize, newSize);
    FileError error = FileError::None;
    if (newSize > oldSize) {
        error = resizeFile(&file, newSize);
        if (error == FileError::None)
            error = writeAt(&file, oldSize, content.constData() + oldSize, newSize - oldSize);
        if (error == FileError::None)
            error = flushToDisk(&file);
        if (error != FileError::None) {
            resizeFile(&file, oldSize);
            return error;
        }
    } else if (head > 0) {
        error = writeAt(&file, head - 1, old.constData() + head - 1, 1);
        if (error != FileError::None)
            return error;
    }
    error = writeAt(&file, 0, content.constData(), head);
    if (error == FileError::None && newSize < oldSize)
        error = resizeFile(&file, newSize);
    if (error == FileError::None)
        error = flushToDisk(&file);
    return error;
}
