#include "levelcodefile.h"

#include "filerewrite.h"
#include "textencoding.h"
#include "virtualstore.h"

#include <QDir>

#include <algorithm>

const QString levelCodeFileName = QStringLiteral("dosbox_zelkor_vorrisk.conf");

namespace {

// The game's command word, which starts the line that holds the level code, in any case.
const QLatin1String commandWord("zelkor");

bool isLevelCodeLine(QStringView simplifiedLine)
{
    return simplifiedLine.startsWith(commandWord, Qt::CaseInsensitive);
}

bool isBlank(QChar c, Blanks blanks)
{
    if (blanks == Blanks::Unicode)
        return c.isSpace();
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// The line without blanks at its ends, and every run of blanks inside it one space
// (QString::simplified() where every Unicode blank counts).
QString simplified(QStringView line, Blanks blanks)
{
    if (blanks == Blanks::Unicode)
        return line.toString().simplified();
    QString result;
    result.reserve(line.size());
    bool blankBefore = false;
    for (const QChar c : line) {
        if (isBlank(c, blanks)) {
            blankBefore = !result.isEmpty();
            continue;
        }
        if (blankBefore)
            result += QLatin1Char(' ');
        blankBefore = false;
        result += c;
    }
    return result;
}

// Calls visit with each line of text, as it is, until it returns false. A line ends at a line
// feed, a carriage return and a line feed, or a carriage return alone (the line end of files
// saved on old Macs); one at the very end starts no further line.
template <typename Visit>
void forEachLine(const QString &text, Visit visit)
{
    const QChar *const characters = text.constData();
    const qsizetype size = text.size();
    for (qsizetype start = 0; start < size;) {
        qsizetype end = start;
        while (end < size && characters[end] != QLatin1Char('\n')
            && characters[end] != QLatin1Char('\r'))
            ++end;
        if (!visit(QStringView(text).mid(start, end - start)))
            return;
        start = end + 1;
        if (end + 1 < size && characters[end] == QLatin1Char('\r')
            && characters[end + 1] == QLatin1Char('\n'))
            ++start;
    }
}

// The same, each line simplified.
template <typename Visit>
void forEachSimplifiedLine(const QString &text, Blanks blanks, Visit visit)
{
    forEachLine(text, [&](QStringView line) { return visit(simplified(line, blanks)); });
}

QString codeLineFor(const QString &code)
{
    // The code stays on its one line whatever it holds: the emulator would run further lines.
    QString codeLine = QLatin1String("zelkor ") + code;
    return codeLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// The line without the blanks at its end that DOSBox trims (and a store in place may add).
QStringView withoutTrailingBlanks(QStringView line)
{
    while (!line.isEmpty() && isBlank(line.back(), Blanks::AsciiOnly))
        line.chop(1);
    return line;
}

// The first level-code line of text, simplified; null where there is none.
QString firstLevelCodeLine(const QString &text, Blanks blanks)
{
    QString found;
    forEachSimplifiedLine(text, blanks, [&found](const QString &line) {
        if (!isLevelCodeLine(line))
            return true;
        found = line;
        return false;
    });
    return found;
}

// A code longer than any a player types is no level code.
QString plausibleCode(const QString &code)
{
    return code.size() > maxCodeLength ? QString() : code;
}

Blanks blanksOf(const DecodedText &decoded)
{
    return decoded.encoding == TextEncoding::Latin1 ? Blanks::AsciiOnly : Blanks::Unicode;
}

// What a failed store comes to, judged by what the file held when it was read (none where it
// could not be read): a file that could not be changed may hold the code already.
StoreResult notStored(StoreError error, const QByteArray *old, const QString &code)
{
    StoreResult result { StoreResult::Outcome::NotStored, error, QString() };
    if (!old)
        return result;
    const DecodedText decoded = decodeText(*old);
    result.codeInFile = plausibleCode(codeIn(decoded.text, blanksOf(decoded)));
    if (holdsCode(decoded.text, code, blanksOf(decoded)))
        result.outcome = StoreResult::Outcome::AlreadyStored;
    return result;
}

// Whether a file that could not be opened for a rewrite can still be read to see what it holds.
bool readableAfter(StoreError error)
{
    switch (error) {
    case StoreError::PermissionDenied:
    case StoreError::ReadOnly:
        return true;
    case StoreError::InUse:
        return !locksKeepReadersOut;
    default:
        return false;
    }
}

} // namespace

bool isLevelCode(const QString &code)
{
    return code.size() <= maxCodeLength
        && std::none_of(code.cbegin(), code.cend(), [](QChar c) { return c.isSpace(); });
}

QString codeIn(const QString &text, Blanks blanks)
{
    const QString line = firstLevelCodeLine(text, blanks);
    if (line.isNull())
        return QString();
    const auto blank = line.lastIndexOf(QLatin1Char(' '));
    return blank >= 0 ? line.mid(blank + 1) : QStringLiteral("");
}

QString withCode(const QString &text, const QString &code, Blanks blanks)
{
    const QString codeLine = codeLineFor(code);
    QString result;
    result.reserve(text.size() + codeLine.size() + 1);
    forEachSimplifiedLine(text, blanks, [&](const QString &line) {
        result += isLevelCodeLine(line) ? codeLine : line;
        result += QLatin1Char('\n');
        return true;
    });
    return result;
}

// DOSBox ends a line only at a line feed, so a text with a carriage return alone is not the
// game's lines.
bool holdsCode(const QString &text, const QString &code, Blanks blanks)
{
    for (auto at = text.indexOf(QLatin1Char('\r')); at >= 0;
         at = text.indexOf(QLatin1Char('\r'), at + 1)) {
        if (at + 1 == text.size() || text.at(at + 1) != QLatin1Char('\n'))
            return false;
    }
    const QString codeLine = codeLineFor(code);
    const QStringView wanted = withoutTrailingBlanks(codeLine);
    bool found = false;
    bool all = true;
    forEachLine(text, [&](QStringView line) {
        if (!isLevelCodeLine(simplified(line, blanks)))
            return true;
        found = true;
        all = withoutTrailingBlanks(line) == wanted;
        return all;
    });
    return found && all;
}

namespace {

// At least the length withCode() gives, found without simplifying a line: a level-code line
// is told by its first word alone.
qint64 boundWithCode(const QString &text, const QString &code, Blanks blanks)
{
    const qint64 codeLineLength = codeLineFor(code).size();
    qint64 length = 0;
    forEachLine(text, [&](QStringView line) {
        qsizetype first = 0;
        while (first < line.size() && isBlank(line.at(first), blanks))
            ++first;
        length += (isLevelCodeLine(line.mid(first)) ? codeLineLength : line.size()) + 1;
        return true;
    });
    return length;
}

// The length withCode() gives, found without building it.
qint64 lengthWithCode(const QString &text, const QString &code, Blanks blanks)
{
    const qint64 codeLineLength = codeLineFor(code).size();
    qint64 length = 0;
    forEachSimplifiedLine(text, blanks, [&](const QString &line) {
        length += (isLevelCodeLine(line) ? codeLineLength : line.size()) + 1;
        return true;
    });
    return length;
}

} // namespace

QString levelCodeFilePath(const QString &folder)
{
    return QDir(folder).filePath(levelCodeFileName);
}

CodeRead readCodeInFile(const QString &folder)
{
    QByteArray bytes;
    const StoreError error = readRegularFile(
        levelCodeFilePath(folder), maxLevelCodeFileSize, &bytes, LinkRule::FollowSafeLinks);
    if (error != StoreError::None)
        return { QString(), error };
    const DecodedText decoded = decodeText(bytes);
    const QString code = codeIn(decoded.text, blanksOf(decoded));
    return { plausibleCode(code), StoreError::None, code.size() > maxCodeLength };
}

namespace {

// The file is written only where it takes the code: a store that is not made changes nothing.
StoreResult storeAt(const QString &path, const QString &code, LinkRule rule,
    const std::function<bool()> &stillWanted)
{
    // Only a regular file that is there is rewritten: a new, empty file could hold no code.
    FileRewrite file(maxLevelCodeFileSize, rule, stillWanted);
    const StoreError opened = file.open(path);
    if (opened != StoreError::None) {
        QByteArray old;
        const bool read = readableAfter(opened)
            && readRegularFile(path, maxLevelCodeFileSize, &old, rule) == StoreError::None;
        return notStored(opened, read ? &old : nullptr, code);
    }

    const QByteArray &old = file.content();
    const DecodedText decoded = decodeText(old);
    const Blanks blanks = blanksOf(decoded);
    if (firstLevelCodeLine(decoded.text, blanks).isNull())
        return { StoreResult::Outcome::NotStored, StoreError::NoLevelCodeLine, QString() };
    // Every character takes a byte at least: a text longer than the limit is not built at all.
    if (boundWithCode(decoded.text, code, blanks) > maxLevelCodeFileSize
        && lengthWithCode(decoded.text, code, blanks) > maxLevelCodeFileSize) {
        return notStored(StoreError::TooLarge, &old, code);
    }
    const QString text = withCode(decoded.text, code, blanks);
    const QByteArray content = decoded.byteOrderMark + encodeText(text, decoded.encoding);
    if (content.size() > maxLevelCodeFileSize)
        return notStored(StoreError::TooLarge, &old, code);
    // Read as the next read will read it, the code must be the one the text gives: a character
    // the encoding has no place for, or bytes that make the file read in another encoding, would
    // show and start another code. (The other lines may read better then, where a stray byte in
    // the old code was all that made the file Latin-1.)
    // ASCII text and an ASCII code read alike in every encoding: they need no reading back.
    if (!isAscii(old) || !isAscii(code.toUtf8())) {
        const DecodedText next = decodeText(content);
        if (codeIn(next.text, blanksOf(next)) != codeIn(text, blanks))
            return notStored(StoreError::CannotHoldCode, &old, code);
    }
    // Blanks at the end of a line mean nothing to DOSBox, which trims every line of its
    // configuration files, or to the rules here, which simplify it.
    const StoreError error = file.replaceContent(content,
        { encodeText(QStringLiteral(" "), decoded.encoding),
            encodeText(QStringLiteral("\n"), decoded.encoding) });
    if (error != StoreError::None)
        return notStored(error, &old, code);
    return { StoreResult::Outcome::Stored, StoreError::None, code };
}

} // namespace

StoreResult writeCodeToFile(const QString &folder, const QString &code, LinkRule rule,
    const std::function<bool()> &stillWanted)
{
    return storeAt(levelCodeFilePath(folder), code, rule, stillWanted);
}

QString levelCodeCopyPath(const QString &folder)
{
    const QString copyFolder = virtualStoreFolder(folder);
    return copyFolder.isEmpty() ? QString() : levelCodeFilePath(copyFolder);
}

CodeRead readCodeInCopy(const QString &folder)
{
    const QString copyFolder = virtualStoreFolder(folder);
    if (copyFolder.isEmpty())
        return { QString(), StoreError::NotFound };
    return readCodeInFile(copyFolder);
}

StoreResult writeCodeToCopy(
    const QString &folder, const QString &code, const std::function<bool()> &stillWanted)
{
    const QString copyFolder = virtualStoreFolder(folder);
    if (copyFolder.isEmpty())
        return { StoreResult::Outcome::NotStored, StoreError::NotFound, QString() };
    return writeCodeToFile(copyFolder, code, LinkRule::FollowSafeLinks, stillWanted);
}
