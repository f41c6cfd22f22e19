#include "levelcodefile.h"

#include "platformfile.h"
#include "textencoding.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

const QString levelCodeFileName = QStringLiteral("dosbox_zelkor_vorrisk.conf");

namespace {

// The line that holds the level code starts with the game's command word, in any case.
bool isLevelCodeLine(const QString &simplifiedLine)
{
    return simplifiedLine.startsWith(QLatin1String("zelkor"), Qt::CaseInsensitive);
}

// Calls visit with each line of text, simplified, until it returns false. Lines end at a line
// feed; one at the very end starts no further line.
template <typename Visit>
void forEachSimplifiedLine(const QString &text, Visit visit)
{
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (!visit(text.mid(start, end - start).simplified()))
            return;
        start = end + 1;
    }
}

// Reads the whole file, but never more than one byte past the limit, whatever is there.
FileError readWhole(QFile *file, QByteArray *bytes)
{
    if (file->size() > maxLevelCodeFileSize)
        return FileError::TooLarge;
    // One byte more than the file holds now shows where it ends; a file that grows meanwhile is
    // read on up to the limit.
    qint64 capacity = qMin(file->size() + 1, maxLevelCodeFileSize + 1);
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
            if (capacity > maxLevelCodeFileSize)
                return FileError::TooLarge;
            capacity = qMin(capacity * 2, maxLevelCodeFileSize + 1);
            bytes->resize(int(capacity));
        }
    }
    bytes->resize(int(size));
    return FileError::None;
}

// Makes sure the new content fits before any old byte changes, so that a full disk or a size
// limit stops the write while the file is as it was: the file first grows to its new size with
// the new content's tail, and is cut back to its old size if that fails; or else the last byte
// to be overwritten is written again as it is. Then the rest is overwritten and the file cut to
// its new length.
FileError writeInPlace(QFileDevice *file, const QByteArray &old, const QByteArray &content)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = content.size();
    const qint64 head = qMin(oldSize, newSize);
    FileError error = FileError::None;
    if (newSize > oldSize) {
        error = resizeFile(file, newSize);
        if (error == FileError::None)
            error = writeAt(file, oldSize, content.constData() + oldSize, newSize - oldSize);
        if (error == FileError::None)
            error = flushToDisk(file);
        if (error != FileError::None) {
            resizeFile(file, oldSize);
            return error;
        }
    } else if (head > 0) {
        error = writeAt(file, head - 1, old.constData() + head - 1, 1);
        if (error != FileError::None)
            return error;
    }
    error = writeAt(file, 0, content.constData(), head);
    if (error == FileError::None && newSize < oldSize)
        error = resizeFile(file, newSize);
    if (error == FileError::None)
        error = flushToDisk(file);
    return error;
}

// How a complete new file fared in taking the old one's place.
enum class Replacement
{
    Done,
    FolderTakesNoFile,
    AccessNotKept, // the new file could not have the old one's owner, attributes or names
    RenameRefused,
    NoRoom
};

// Writes a complete new file at path, with the old one's owner, group and attributes, and puts
// it in the old one's place; *error tells what failed.
Replacement replaceFile(
    QFile *old, const QString &path, const QByteArray &content, FileError *error)
{
    if (old->isOpen() && hasOtherNames(*old))
        return Replacement::AccessNotKept;
    QSaveFile replacement(path);
    if (!replacement.open(QIODevice::WriteOnly)) {
        *error = lastSystemError();
        return Replacement::FolderTakesNoFile;
    }
    if (old->isOpen() && !copyAccess(*old, replacement))
        return Replacement::AccessNotKept;
    // Written and on disk before it replaces anything: QSaveFile would put a file in the old
    // one's place whose buffered bytes never reached the disk.
    *error = writeAt(&replacement, 0, content.constData(), content.size());
    if (*error == FileError::None)
        *error = flushToDisk(&replacement);
    if (*error != FileError::None) {
        replacement.cancelWriting();
        return Replacement::NoRoom;
    }
    // The old file is let go of, and its lock given up, just before the new one takes its place:
    // Windows replaces no file that is held open. A launcher that takes the lock then may still
    // read the old file, and makes of it what it would have made of the new one: every rewrite
    // gives the same lines but for the code.
    old->close();
    if (replacement.commit())
        return Replacement::Done;
    *error = lastSystemError();
    return Replacement::RenameRefused;
}

// Puts content in the place of the file at path, which holds old and is open and locked where
// it existed: as a complete new file where that can be done without changing who may use it,
// or else written in place.
FileError store(QFile *file, const QString &path, const QByteArray &old, const QByteArray &content)
{
    const bool existed = file->isOpen();
    FileError error = FileError::None;
    switch (replaceFile(file, path, content, &error)) {
    case Replacement::Done:
        return FileError::None;
    case Replacement::NoRoom:
        return error;
    case Replacement::FolderTakesNoFile:
        return existed ? writeInPlace(file, old, content) : error;
    case Replacement::AccessNotKept:
        return writeInPlace(file, old, content);
    case Replacement::RenameRefused: {
        if (!existed)
            return error;
        // The old file is taken again, and written only if nobody changed it in the meantime.
        QFile again;
        QByteArray now;
        error = openRegularFile(&again, path, FileAccess::ReadWriteLocked);
        if (error == FileError::None)
            error = readWhole(&again, &now);
        if (error == FileError::None && now != old)
            error = FileError::InUse;
        return error == FileError::None ? writeInPlace(&again, old, content) : error;
    }
    }
    return FileError::Other;
}

QString codeLineFor(const QString &code)
{
    // The code stays on its one line whatever it holds: the emulator would run further lines.
    QString codeLine = QLatin1String("zelkor ") + code;
    return codeLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// The first level-code line of text, simplified; null where there is none.
QString firstLevelCodeLine(const QString &text)
{
    QString found;
    forEachSimplifiedLine(text, [&found](const QString &line) {
        if (!isLevelCodeLine(line))
            return true;
        found = line;
        return false;
    });
    return found;
}

// The text as withCode() makes it; *replaced tells whether it had a line for the code.
QString rewritten(const QString &text, const QString &code, bool *replaced)
{
    const QString codeLine = codeLineFor(code);
    QString result;
    result.reserve(text.size() + codeLine.size() + 1);
    *replaced = false;
    forEachSimplifiedLine(text, [&](const QString &line) {
        const bool isCodeLine = isLevelCodeLine(line);
        *replaced = *replaced || isCodeLine;
        result += isCodeLine ? codeLine : line;
        result += QLatin1Char('\n');
        return true;
    });
    return result;
}

// What a failed store comes to: a file that could not be changed may hold the code already.
StoreResult notStored(FileError error, const QString &code)
{
    using Outcome = StoreResult::Outcome;
    if (error == FileError::NotRegular || error == FileError::UnsafeLink
        || error == FileError::TooLarge || error == FileError::InUse
        || error == FileError::NotFound) {
        return { Outcome::NotStored, error };
    }
    QFile file;
    QByteArray bytes;
    const bool holdsCode
        = openRegularFile(&file, levelCodeFileName, FileAccess::Read) == FileError::None
        && readWhole(&file, &bytes) == FileError::None
        && firstLevelCodeLine(decodeText(bytes).text) == codeLineFor(code).simplified();
    return { holdsCode ? Outcome::AlreadyStored : Outcome::NotStored, error };
}

} // namespace

QString codeIn(const QString &text)
{
    const QString line = firstLevelCodeLine(text);
    const auto blank = line.lastIndexOf(QLatin1Char(' '));
    return blank >= 0 ? line.mid(blank + 1) : QString();
}

QString withCode(const QString &text, const QString &code)
{
    bool replaced;
    return rewritten(text, code, &replaced);
}

QString loadCodeFromFile()
{
    QFile file;
    QByteArray bytes;
    if (openRegularFile(&file, levelCodeFileName, FileAccess::Read) != FileError::None
        || readWhole(&file, &bytes) != FileError::None) {
        return QString();
    }
    const QString code = codeIn(decodeText(bytes).text);
    return code.size() > maxCodeLength ? QString() : code;
}

StoreResult writeCodeToFile(const QString &code)
{
    // Whatever is in the file's place must be a regular file that can be read and written;
    // anything else is left as it is. Where nothing is, a new file is made.
    QFile file;
    QString path = levelCodeFileName;
    QByteArray old;
    const QFileInfo existing(levelCodeFileName);
    if (existing.exists() || existing.isSymLink()) {
        FileError error
            = openRegularFile(&file, levelCodeFileName, FileAccess::ReadWriteLocked, &path);
        if (error == FileError::None)
            error = readWhole(&file, &old);
        if (error != FileError::None)
            return notStored(error, code);
    }

    const DecodedText decoded = decodeText(old);
    bool replaced;
    const QByteArray content = decoded.byteOrderMark
        + encodeText(rewritten(decoded.text, code, &replaced), decoded.encoding);
    const FileError error = store(&file, path, old, content);
    if (error != FileError::None)
        return notStored(error, code);
    return { replaced ? StoreResult::Outcome::Stored : StoreResult::Outcome::NoLevelCodeLine,
        FileError::None };
}
