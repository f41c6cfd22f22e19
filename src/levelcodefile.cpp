#include "levelcodefile.h"

#include <QFile>
#include <QLatin1String>
#include <QSaveFile>
#include <QStringView>

#include <cstring>
#include <type_traits>
#include <utility>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#    include <QStringDecoder>
#    include <QStringEncoder>
#else
#    include <QTextCodec>
#endif

const QString levelCodeFileName = QStringLiteral("dosbox_zelkor_vorrisk.conf");

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using Encoding = QStringConverter::Encoding;

QString decode(const QByteArray &bytes, Encoding encoding, bool *ok)
{
    QStringDecoder decoder(
        encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

QByteArray encode(const QString &text, Encoding encoding)
{
    QStringEncoder encoder(encoding, QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
}
#else
enum Encoding
{
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Latin1,
    System
};

QTextCodec *codecFor(Encoding encoding)
{
    static const char *const names[]
        = { "UTF-8", "UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE", "ISO-8859-1" };
    return encoding == System ? QTextCodec::codecForLocale()
                              : QTextCodec::codecForName(names[encoding]);
}

QString decode(const QByteArray &bytes, Encoding encoding, bool *ok)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codecFor(encoding)->toUnicode(bytes.constData(), bytes.size(), &state);
    *ok = state.invalidChars == 0 && state.remainingChars == 0;
    return text;
}

QByteArray encode(const QString &text, Encoding encoding)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codecFor(encoding)->fromUnicode(text.constData(), text.size(), &state);
}
#endif

// The file as read, and how to turn text back into bytes of the same kind. When every byte is
// one character (ASCII, which every 8-bit encoding reads alike, or Latin-1), the bytes are the
// text and are worked on as they are; otherwise the decoded text is.
struct LevelCodeFile
{
    QByteArray bytes;
    QString text;
    bool bytesAreText = false;
    QByteArray byteOrderMark;
    Encoding encoding = Encoding::System;
};

bool isAscii(const QByteArray &bytes)
{
    uchar seen = 0;
    for (const char c : bytes)
        seen |= uchar(c);
    return seen < 0x80;
}

// Text is in the system's 8-bit encoding unless a byte-order mark names a Unicode one. Bytes that
// are not valid in that encoding make the whole file Latin-1, where every byte is one character
// and comes back unchanged.
void decodeFile(LevelCodeFile *file)
{
    struct Mark
    {
        QByteArray bytes;
        Encoding encoding;
    };
    static const Mark marks[] = {
        { QByteArrayLiteral("\xEF\xBB\xBF"), Encoding::Utf8 },
        // Before UTF-16LE, whose mark is the start of this one.
        { QByteArrayLiteral("\xFF\xFE\x00\x00"), Encoding::Utf32LE },
        { QByteArrayLiteral("\x00\x00\xFE\xFF"), Encoding::Utf32BE },
        { QByteArrayLiteral("\xFF\xFE"), Encoding::Utf16LE },
        { QByteArrayLiteral("\xFE\xFF"), Encoding::Utf16BE },
    };

    for (const Mark &mark : marks) {
        if (file->bytes.startsWith(mark.bytes)) {
            file->byteOrderMark = mark.bytes;
            file->encoding = mark.encoding;
            break;
        }
    }
    if (file->byteOrderMark.isEmpty() && isAscii(file->bytes)) {
        file->bytesAreText = true;
        return;
    }
    // Valid means nothing is lost: converters may map bytes they cannot read to stand-ins.
    bool ok = false;
    const qsizetype markSize = file->byteOrderMark.size();
    const QByteArray body = QByteArray::fromRawData(
        file->bytes.constData() + markSize, file->bytes.size() - markSize);
    file->text = decode(body, file->encoding, &ok);
    if (!ok || encode(file->text, file->encoding) != body) {
        file->text.clear();
        file->bytesAreText = true;
        file->byteOrderMark.clear();
        file->encoding = Encoding::Latin1;
    }
}

bool readLevelCodeFile(LevelCodeFile *file)
{
    QFile device(levelCodeFileName);
    if (!device.open(QIODevice::ReadOnly))
        return false;
    // Read with room for the line feed a rewrite may add, so that the text never has to move.
    const qsizetype size = qsizetype(device.size());
    file->bytes.reserve(size + 1);
    file->bytes.resize(size);
    const qint64 read = device.read(file->bytes.data(), size);
    file->bytes.resize(qsizetype(qMax<qint64>(read, 0)));
    if (read == size)
        file->bytes += device.readAll();
    if (read < 0 || device.error() != QFileDevice::NoError)
        return false;
    decodeFile(file);
    return true;
}

// The line rules below work alike on one-byte characters (char, read as Latin-1) and on QChar.

bool isSpace(char c)
{
    return QChar::fromLatin1(c).isSpace();
}
bool isSpace(QChar c)
{
    return c.isSpace();
}

QLatin1String view(const char *begin, const char *end)
{
    return QLatin1String(begin, end);
}
QStringView view(const QChar *begin, const QChar *end)
{
    return QStringView(begin, end);
}

QString toString(const char *begin, const char *end)
{
    return QString(view(begin, end));
}
QString toString(const QChar *begin, const QChar *end)
{
    return view(begin, end).toString();
}

template <typename Char>
Char fromAscii(char c)
{
    if constexpr (std::is_same_v<Char, char>)
        return c;
    else
        return QLatin1Char(c);
}

const char *findLineFeed(const char *begin, const char *end)
{
    const void *found = std::memchr(begin, '\n', size_t(end - begin));
    return found ? static_cast<const char *>(found) : end;
}
const QChar *findLineFeed(const QChar *begin, const QChar *end)
{
    const qsizetype found = view(begin, end).indexOf(QLatin1Char('\n'));
    return found < 0 ? end : begin + found;
}

// Calls visit(begin, end) for each line of [data, data + size), without its line feed; a line
// feed at the very end starts no further line. Stops early when visit returns false.
template <typename Char, typename Visit>
void forEachLine(const Char *data, qsizetype size, Visit visit)
{
    const Char *const end = data + size;
    for (const Char *begin = data; begin < end;) {
        const Char *lineEnd = findLineFeed(begin, end);
        if (!visit(begin, lineEnd))
            return;
        begin = lineEnd + 1;
    }
}

// Skips whitespace within a line: up to its line feed at most.
template <typename Char>
const Char *skipBlanks(const Char *begin, const Char *end)
{
    while (begin != end && *begin != fromAscii<Char>('\n') && isSpace(*begin))
        ++begin;
    return begin;
}

// Whether a line's text, from its first character that is not a blank, makes it the level-code
// line. Blanks cannot make or break the prefix, so the line need not be simplified first.
template <typename Char>
bool startsLevelCodeLine(const Char *begin, const Char *end)
{
    return view(begin, end).startsWith(QLatin1String("zelkor"), Qt::CaseInsensitive);
}

template <typename Char>
QString findCode(const Char *data, qsizetype size)
{
    QString line;
    forEachLine(data, size, [&line](const Char *begin, const Char *end) {
        if (!startsLevelCodeLine(skipBlanks(begin, end), end))
            return true;
        line = toString(begin, end).simplified();
        return false;
    });
    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : line.mid(blank + 1);
}

// Simplifies every line of text as QString::simplified() would (no whitespace at either end, a
// single blank for every inner run), replaces each level-code line by codeLine and ends every
// line with a line feed, in one pass.
template <typename Text>
Text rewriteLines(Text text, const Text &codeLine)
{
    using Char = std::remove_const_t<std::remove_reference_t<decltype(*text.constData())>>;
    const auto copy = [](Char *to, const Char *from, qsizetype count) {
        std::memcpy(static_cast<void *>(to), from, size_t(count) * sizeof(Char));
    };
    const Char lineFeed = fromAscii<Char>('\n');

    // Simplifying never lengthens a line, so the new text is written over the old one as it is
    // read, with room for a final line feed. Only a level-code line that outgrows its place
    // moves the result to a larger copy.
    const qsizetype size = text.size();
    text.resize(size + 1);
    Char *out = text.data();
    const Char *const source = text.constData();
    const Char *const sourceEnd = source + size;
    Text grown;
    qsizetype written = 0;
    for (const Char *c = source; c < sourceEnd; ++c) {
        c = skipBlanks(c, sourceEnd);
        if (startsLevelCodeLine(c, sourceEnd)) {
            const Char *const end = findLineFeed(c, sourceEnd);
            const qsizetype needed = written + codeLine.size() + 1 + (sourceEnd - end);
            const bool inPlace = out == source;
            if (inPlace ? codeLine.size() > end - (out + written) : needed > grown.size()) {
                if (inPlace) {
                    grown = Text(needed + needed / 2, Qt::Uninitialized);
                    copy(grown.data(), out, written);
                } else {
                    grown.resize(needed + needed / 2);
                }
                out = grown.data();
            }
            copy(out + written, codeLine.constData(), codeLine.size());
            written += codeLine.size();
            c = end;
        } else {
            const qsizetype lineStart = written;
            while (c != sourceEnd && *c != lineFeed) {
                if (written != lineStart)
                    out[written++] = fromAscii<Char>(' ');
                do
                    out[written++] = *c++;
                while (c != sourceEnd && !isSpace(*c));
                c = skipBlanks(c, sourceEnd);
            }
        }
        out[written++] = lineFeed;
    }

    Text &result = out == source ? text : grown;
    result.truncate(written);
    return result;
}

} // namespace

QString loadCodeFromFile()
{
    LevelCodeFile file;
    if (!readLevelCodeFile(&file))
        return QString();
    return file.bytesAreText ? findCode(file.bytes.constData(), file.bytes.size())
                             : findCode(file.text.constData(), file.text.size());
}

void writeCodeToFile(const QString &code)
{
    LevelCodeFile file;
    // A file that is there but cannot be read is kept as it is rather than replaced by nothing.
    if (!readLevelCodeFile(&file) && QFile::exists(levelCodeFileName))
        return;

    const QByteArray content = file.bytesAreText
        ? rewriteLines(
            std::move(file.bytes), QByteArrayLiteral("zelkor ") + encode(code, file.encoding))
        : encode(
            rewriteLines(std::move(file.text), QLatin1String("zelkor ") + code), file.encoding);

    // The old file is replaced only by a complete new one; where the folder takes no new file,
    // the file is written in place.
    QSaveFile device(levelCodeFileName);
    device.setDirectWriteFallback(true);
    if (!device.open(QIODevice::WriteOnly))
        return;
    // A short write (a full disk, a size limit) is an error too: the old file then stays.
    if (device.write(file.byteOrderMark) != file.byteOrderMark.size()
        || device.write(content) != content.size()) {
        device.cancelWriting();
        return;
    }
    device.commit();
}
