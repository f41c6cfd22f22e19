#ifndef TEXTENCODING_H
#define TEXTENCODING_H

#include <QByteArray>
#include <QString>

enum class TextEncoding
{
    System, // the system's 8-bit encoding: UTF-8 on Linux, the ANSI code page on Windows
    Utf8,
    Utf16LE,
    Utf16BE,
    Utf32LE,
    Utf32BE,
    Latin1
};

struct DecodedText
{
    QString text;
    QByteArray byteOrderMark;
    TextEncoding encoding = TextEncoding::System;
};

// Text is in the system's encoding unless a byte-order mark names a Unicode one. Bytes that do
// not decode losslessly in that encoding make the whole text Latin-1, where every byte is one
// character and comes back unchanged.
DecodedText decodeText(const QByteArray &bytes);

// The text in the given encoding, without a byte-order mark; characters the encoding cannot
// hold become '?'.
QByteArray encodeText(const QString &text, TextEncoding encoding);

// The bytes as text in the encoding, with *ok false where they are not valid there or do not
// encode back to the same bytes. A byte-order mark at the start is a character like any other
// (U+FEFF, valid UTF-8), not a mark to drop.
QString decodeExactly(const QByteArray &bytes, TextEncoding encoding, bool *ok);

// Whether the bytes are ASCII, which reads alike in every encoding the file may be in.
bool isAscii(const QByteArray &bytes);

#endif // TEXTENCODING_H
