#include "levelcodefile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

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

// The file's lines, without their line feeds, and how to turn them back into the same bytes.
struct LevelCodeText
{
    QStringList lines;
    QByteArray byteOrderMark;
    Encoding encoding = Encoding::System;
};

// Text is in the system's 8-bit encoding unless a byte-order mark names a Unicode one. Bytes that
// are not valid in that encoding make the whole file Latin-1, where every byte is one character
// and comes back unchanged.
LevelCodeText decodeText(const QByteArray &bytes)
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

    LevelCodeText result;
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            result.byteOrderMark = mark.bytes;
            result.encoding = mark.encoding;
            break;
        }
    }
    bool ok = false;
    QString text = decode(bytes.mid(result.byteOrderMark.size()), result.encoding, &ok);
    if (!ok) {
        result.byteOrderMark.clear();
        result.encoding = Encoding::Latin1;
        text = QString::fromLatin1(bytes);
    }

    result.lines = text.split(QLatin1Char('\n'));
    if (result.lines.constLast().isEmpty())
        result.lines.removeLast();
    return result;
}

bool readLevelCodeFile(LevelCodeText *text)
{
    QFile file(levelCodeFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    *text = decodeText(bytes);
    return true;
}

bool isLevelCodeLine(const QString &simplifiedLine)
{
    return simplifiedLine.startsWith(QLatin1String("zelkor"), Qt::CaseInsensitive);
}

} // namespace

QString loadCodeFromFile()
{
    LevelCodeText text;
    if (!readLevelCodeFile(&text))
        return QString();
    for (const QString &line : std::as_const(text.lines)) {
        const QString simplified = line.simplified();
        if (isLevelCodeLine(simplified)) {
            const int blank = simplified.lastIndexOf(QLatin1Char(' '));
            return blank < 0 ? QString() : simplified.mid(blank + 1);
        }
    }
    return QString();
}

void writeCodeToFile(const QString &code)
{
    LevelCodeText text;
    // A file that is there but cannot be read is kept as it is rather than replaced by nothing.
    if (!readLevelCodeFile(&text) && QFile::exists(levelCodeFileName))
        return;

    QString content;
    for (QString &line : text.lines) {
        line = std::move(line).simplified();
        if (isLevelCodeLine(line))
            line = QLatin1String("zelkor ") + code;
        content += line;
        content += QLatin1Char('\n');
    }

    // The old file is replaced only by a complete new one; where the folder takes no new file,
    // the file is written in place.
    QSaveFile file(levelCodeFileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(text.byteOrderMark);
    file.write(encode(content, text.encoding));
    file.commit();
}
