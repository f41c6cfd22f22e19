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

// Makes sure the new content fits before any old byte changes, so that a full disk or a size
// limit stops the write while the file is as it was: the file first grows to its new size with
// the new content's tail, or else the last byte to be overwritten is written again as it is.
// Then the rest is overwritten and the file cut to its new length.
void writeInPlace(QFile *file, const QByteArray &old, const QByteArray &content)
{
    const qint64 oldSize = old.size();
    const qint64 newSize = content.size();
    const qint64 head = qMin(oldSize, newSize);
    if (newSize > oldSize) {
        const qint64 tail = newSize - oldSize;
        if (!file->resize(newSize) || !file->seek(oldSize)
            || file->write(content.constData() + oldSize, tail) != tail || !file->flush()) {
            file->resize(oldSize);
            return;
        }
    } else if (head > 0) {
        if (!file->seek(head - 1) || file->write(old.constData() + head - 1, 1) != 1
            || !file->flush()) {
            return;
        }
    }
    if (!file->seek(0) || file->write(content.constData(), head) != head)
        return;
    if (newSize < oldSize)
        file->resize(newSize);
    flushToDisk(file);
}

enum class Replaced
{
    Yes,
    NotHere, // the folder takes no new file, or the new one cannot take the old one's place
    NoRoom
};

// Replaces the file by a complete new one with the old one's owner.
Replaced replaceFile(QFile *old, const QByteArray &content)
{
    QSaveFile replacement(levelCodeFileName);
    if (!replacement.open(QIODevice::WriteOnly))
        return Replaced::NotHere;
    if (old->isOpen())
        copyOwner(*old, replacement);
    // A short write is an error too: QSaveFile would commit what it has.
    if (replacement.write(content) != content.size()) {
        replacement.cancelWriting();
        return Replaced::NoRoom;
    }
    // The old file is let go of, and its lock given up, just before the new one takes its place:
    // Windows replaces no file that is held open. A launcher that takes the lock then may still
    // read the old file, and makes of it what it would have made of the new one: every rewrite
    // gives the same lines but for the code.
    old->close();
    return replacement.commit() ? Replaced::Yes : Replaced::NotHere;
}

} // namespace

QString codeIn(const QString &text)
{
    QString code;
    forEachSimplifiedLine(text, [&code](const QString &line) {
        if (!isLevelCodeLine(line))
            return true;
        const auto blank = line.lastIndexOf(QLatin1Char(' '));
        if (blank >= 0)
            code = line.mid(blank + 1);
        return false;
    });
    return code;
}

QString withCode(const QString &text, const QString &code)
{
    // The code stays on its one line whatever it holds: the emulator would run further lines.
    QString codeLine = QLatin1String("zelkor ") + code;
    codeLine.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));

    QString result;
    result.reserve(text.size() + codeLine.size() + 1);
    forEachSimplifiedLine(text, [&](const QString &line) {
        result += isLevelCodeLine(line) ? codeLine : line;
        result += QLatin1Char('\n');
        return true;
    });
    return result;
}

QString loadCodeFromFile()
{
    QFile file;
    if (!openRegularFile(&file, levelCodeFileName, FileAccess::Read))
        return QString();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return QString();
    return codeIn(decodeText(bytes).text);
}

void writeCodeToFile(const QString &code)
{
    // Whatever is in the file's place must be a regular file that can be read and written;
    // anything else is left as it is. Where nothing is, a new file is made.
    QFile file;
    const QFileInfo existing(levelCodeFileName);
    if ((existing.exists() || existing.isSymLink())
        && !openRegularFile(&file, levelCodeFileName, FileAccess::ReadWriteLocked)) {
        return;
    }
    const QByteArray old = file.isOpen() ? file.readAll() : QByteArray();
    if (file.error() != QFileDevice::NoError)
        return;

    const DecodedText decoded = decodeText(old);
    const QByteArray content
        = decoded.byteOrderMark + encodeText(withCode(decoded.text, code), decoded.encoding);
    const bool existed = file.isOpen();
    if (replaceFile(&file, content) != Replaced::NotHere || !existed)
        return;
    // Where the new file could not take the old one's place, the old one is taken again, and
    // written only if nobody changed it in the meantime.
    if (!file.isOpen()
        && (!openRegularFile(&file, levelCodeFileName, FileAccess::ReadWriteLocked)
            || file.readAll() != old)) {
        return;
    }
    writeInPlace(&file, old, content);
}
