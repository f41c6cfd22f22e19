// Feeds arbitrary bytes to the level-code file and checks what the launcher promises about it:
// reading finds the code of the first level-code line; a file without one is left as it was;
// a rewrite keeps the number of lines (a line ends at a line feed, a carriage return and a line
// feed, or a carriage return alone), gives every other line back as its simplified self,
// replaces every level-code line, keeps the byte-order mark and encoding, and reads back as the
// new code; where it would read back as another, nothing is written.
//
// The expectations are worked out here with Qt's converters and QString::simplified(), apart
// from the launcher's own code.
#include "levelcodefile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

const QString newCode = QStringLiteral("F1");

struct Text
{
    QStringList lines;
    QByteArray byteOrderMark;
    QStringConverter::Encoding encoding = QStringConverter::System;
};

QStringList splitLines(const QString &text)
{
    // Every line end as a line feed first (QRegularExpression takes no text with a lone
    // surrogate, which a file may hold).
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString decodeWith(const QByteArray &bytes, QStringConverter::Encoding encoding, bool *ok)
{
    QStringDecoder decoder(
        encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(bytes);
    // Decoding counts as valid only if it loses nothing.
    *ok = !decoder.hasError() && QStringEncoder(encoding).encode(text) == bytes;
    return text;
}

// The file as a reader of the system's encoding sees it: a byte-order mark names a Unicode
// encoding, and bytes that do not decode losslessly make the whole file Latin-1.
Text decodeFile(const QByteArray &bytes)
{
    using E = QStringConverter::Encoding;
    const std::pair<QByteArray, E> marks[] = {
        { QByteArrayLiteral("\xEF\xBB\xBF"), E::Utf8 },
        { QByteArrayLiteral("\xFF\xFE\x00\x00"), E::Utf32LE },
        { QByteArrayLiteral("\x00\x00\xFE\xFF"), E::Utf32BE },
        { QByteArrayLiteral("\xFF\xFE"), E::Utf16LE },
        { QByteArrayLiteral("\xFE\xFF"), E::Utf16BE },
    };
    Text text;
    for (const auto &mark : marks) {
        if (bytes.startsWith(mark.first)) {
            text.byteOrderMark = mark.first;
            text.encoding = mark.second;
            break;
        }
    }
    bool ok = false;
    const QString decoded = decodeWith(bytes.mid(text.byteOrderMark.size()), text.encoding, &ok);
    if (ok) {
        text.lines = splitLines(decoded);
    } else {
        text = Text();
        text.encoding = E::Latin1;
        text.lines = splitLines(QString::fromLatin1(bytes));
    }
    return text;
}

bool isLevelCodeLine(const QString &simplified)
{
    return simplified.startsWith(QLatin1String("zelkor"), Qt::CaseInsensitive);
}

// A line as the launcher simplifies it: bytes of no encoding are read as Latin-1, where only
// ASCII blanks are blanks (as QByteArray::simplified() has them), and every other byte comes
// back as it was.
QString simplifiedLine(const QString &line, const Text &text)
{
    return text.encoding == QStringConverter::Latin1
        ? QString::fromLatin1(line.toLatin1().simplified())
        : line.simplified();
}

// The code of the first level-code line; null where there is none.
QString firstCode(const Text &text)
{
    for (const QString &line : text.lines) {
        const QString simplified = simplifiedLine(line, text);
        if (isLevelCodeLine(simplified)) {
            const qsizetype blank = simplified.lastIndexOf(QLatin1Char(' '));
            return blank < 0 ? QStringLiteral("") : simplified.mid(blank + 1);
        }
    }
    return QString();
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

QByteArray readFile()
{
    QFile file(levelCodeFileName);
    if (!file.open(QIODevice::ReadOnly))
        fail("the rewritten file cannot be read");
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path()))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(levelCodeFileName);
        if (!file.open(QIODevice::WriteOnly) || file.write(before) != before.size())
            std::abort();
    }
    const Text input = decodeFile(before);

    const QString expectedCode = firstCode(input);
    const bool hasLevelCodeLine = !expectedCode.isNull();
    QStringList expectedLines;
    for (const QString &line : input.lines) {
        const QString simplified = simplifiedLine(line, input);
        expectedLines << (isLevelCodeLine(simplified) ? QLatin1String("zelkor ") + newCode
                                                      : simplified);
    }
    check(readCodeInFile(QStringLiteral(".")).code == expectedCode,
        "reading finds the first level-code line's code");

    const StoreResult stored = writeCodeToFile(QStringLiteral("."), newCode);
    const QByteArray after = readFile();
    if (!hasLevelCodeLine) {
        check(stored.error == StoreError::NoLevelCodeLine, "the rewrite says there was no line");
        check(after == before, "a file without a level-code line is left as it was");
        return 0;
    }
    // The expected lines in the file's encoding, read as the next read reads them.
    const QByteArray expectedBytes = input.byteOrderMark
        + QStringEncoder(input.encoding)
              .encode(expectedLines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    const bool readsBack = firstCode(decodeFile(expectedBytes)) == newCode;
    check(stored.outcome
            == (readsBack ? StoreResult::Outcome::Stored : StoreResult::Outcome::NotStored),
        "the rewrite is made where it reads back as the new code, and only there");
    if (!readsBack) {
        check(stored.error == StoreError::CannotHoldCode && after == before,
            "a rewrite that would read back as another code changes nothing");
        return 0;
    }
    check(after.startsWith(input.byteOrderMark), "the byte-order mark is kept");
    bool ok = false;
    const QStringList lines
        = splitLines(decodeWith(after.mid(input.byteOrderMark.size()), input.encoding, &ok));
    check(ok, "the rewrite is written in the encoding it was read in");
    check(lines.size() == input.lines.size(), "the number of lines is kept");
    check(lines == expectedLines, "lines come back simplified, level-code lines replaced");
    const QByteArray body = after.mid(input.byteOrderMark.size());
    const bool oneByteLineFeed = input.encoding == QStringConverter::System
        || input.encoding == QStringConverter::Latin1 || input.encoding == QStringConverter::Utf8;
    check(!oneByteLineFeed || body.isEmpty() || body.endsWith('\n'),
        "every line ends in a line feed");

    check(readCodeInFile(QStringLiteral(".")).code == newCode, "reading back gives the new code");
    return 0;
}
