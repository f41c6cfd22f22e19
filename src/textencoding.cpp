#include "textencoding.h"

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#    include <QStringDecoder>
#    include <QStringEncoder>
#else
#    include <QTextCodec>
#endif

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
QStringConverter::Encoding converterEncoding(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringConverter::Utf8;
    case TextEncoding::Utf16LE:
        return QStringConverter::Utf16LE;
    case TextEncoding::Utf16BE:
        return QStringConverter::Utf16BE;
    case TextEncoding::Utf32LE:
        return QStringConverter::Utf32LE;
    case TextEncoding::Utf32BE:
        return QStringConverter::Utf32BE;
    case TextEncoding::Latin1:
        return QStringConverter::Latin1;
    case TextEncoding::System:
        break;
    }
    return QStringConverter::System;
}

// Sets *ok to false where the decoder met bytes it cannot read.
QString decode(const QByteArray &bytes, TextEncoding encoding, bool *ok)
{
    // ConvertInitialBom keeps a leading U+FEFF in the text; if it were dropped, the bytes encoded
    // again would lack it and valid input would fail the comparison.
    QStringDecoder decoder(converterEncoding(encoding),
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() returns an object that converts only when it becomes a QString. With auto here,
    // hasError() would be asked before any byte was read.
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}
#else
QTextCodec *codec(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QTextCodec::codecForName("UTF-8");
    case TextEncoding::Utf16LE:
        return QTextCodec::codecForName("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QTextCodec::codecForName("UTF-16BE");
    case TextEncoding::Utf32LE:
        return QTextCodec::codecForName("UTF-32LE");
    case TextEncoding::Utf32BE:
        return QTextCodec::codecForName("UTF-32BE");
    case TextEncoding::Latin1:
        return QTextCodec::codecForName("ISO-8859-1");
    case TextEncoding::System:
        break;
    }
    return QTextCodec::codecForLocale();
}

QString decode(const QByteArray &bytes, TextEncoding encoding, bool *ok)
{
    // IgnoreHeader keeps a leading U+FEFF as a character. The state also counts bytes left over
    // from a character cut off at the end, which make the input invalid too.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec(encoding)->toUnicode(bytes.constData(), bytes.size(), &state);
    *ok = state.invalidChars == 0 && state.remainingChars == 0;
    return text;
}
#endif

// Every byte one character; with its size, since Qt 5 would stop at the first zero byte.
QString fromLatin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

} // namespace

bool isAscii(const QByteArray &bytes)
{
    // Gathers the bits of all bytes, so that one comparison answers for them: 0x41 and 0xC3 leave
    // 0xC3, which is not below 0x80. Empty input leaves 0 and counts as ASCII.
    uchar seen = 0;
    for (const char c : bytes)
        seen |= uchar(c);
    return seen < 0x80;
}

DecodedText decodeText(const QByteArray &bytes)
{
    struct Mark
    {
        QByteArray bytes;
        TextEncoding encoding;
    };
    static const Mark marks[] = {
        { QByteArrayLiteral("\xEF\xBB\xBF"), TextEncoding::Utf8 },
        // Before UTF-16LE, whose mark is the start of this one.
        { QByteArrayLiteral("\xFF\xFE\x00\x00"), TextEncoding::Utf32LE },
        { QByteArrayLiteral("\x00\x00\xFE\xFF"), TextEncoding::Utf32BE },
        { QByteArrayLiteral("\xFF\xFE"), TextEncoding::Utf16LE },
        { QByteArrayLiteral("\xFE\xFF"), TextEncoding::Utf16BE },
    };

    DecodedText decoded;
    for (const Mark &mark : marks) {
        if (bytes.startsWith(mark.bytes)) {
            decoded.byteOrderMark = mark.bytes;
            decoded.encoding = mark.encoding;
            break;
        }
    }
    // ASCII reads alike in every 8-bit encoding, and needs no check.
    if (decoded.byteOrderMark.isEmpty() && isAscii(bytes)) {
        // The encoding stays System, not Latin-1, so a character beyond ASCII added to this text
        // is encoded the system's way.
        decoded.text = fromLatin1(bytes);
        return decoded;
    }
    // The mark must go first, as decode() would keep it as a character of the text.
    const QByteArray body = bytes.mid(decoded.byteOrderMark.size());
    bool ok = false;
    decoded.text = decode(body, decoded.encoding, &ok);
    // Converters may map bytes they cannot read to stand-ins without saying so: valid means
    // that the text encodes back to the very same bytes.
    if (!ok || encodeText(decoded.text, decoded.encoding) != body) {
        // Starts again from all the bytes, mark included, so that nothing is lost. FF FE 41 is
        // marked as UTF-16LE but leaves half a unit; it becomes three Latin-1 characters with no
        // mark.
        decoded.text = fromLatin1(bytes);
        decoded.byteOrderMark.clear();
        decoded.encoding = TextEncoding::Latin1;
    }
    return decoded;
}

// Neither branch writes a mark: Qt 6 would need the WriteBom flag, and IgnoreHeader stops Qt 5.
// decodeText() relies on this when it compares the result with a body whose mark is cut off.
QByteArray encodeText(const QString &text, TextEncoding encoding)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    QStringEncoder encoder(converterEncoding(encoding), QStringEncoder::Flag::Stateless);
    return encoder.encode(text);
#else
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return codec(encoding)->fromUnicode(text.constData(), text.size(), &state);
#endif
}

QString decodeExactly(const QByteArray &bytes, TextEncoding encoding, bool *ok)
{
    // There is no Latin-1 fallback here: the text is returned even where *ok ends up false, and
    // may then differ from the bytes.
    const QString text = decode(bytes, encoding, ok);
    *ok = *ok && encodeText(text, encoding) == bytes;
    return text;
}
