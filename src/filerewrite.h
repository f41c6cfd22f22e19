#ifndef FILEREWRITE_H
#define FILEREWRITE_H

#include "fileaccess.h"

#include <QByteArray>
#include <QFile>

#include <functional>

class QString;

// Reads the regular file at path whole, but never more than one byte past maxSize, whatever is
// there: a larger file is TooLarge.
StoreError readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes, LinkRule rule);

// A regular file, read whole and held under an exclusive lock until new content takes its
// place: the safe write to disk, which knows nothing of what the file holds.
class FileRewrite
{
public:
    // A file of at most maxSize bytes, found by the rule; stillWanted, where given, is asked
    // while another program's lock is waited for (retrywait.h).
    FileRewrite(qint64 maxSize, LinkRule rule, std::function<bool()> stillWanted = {});

    // Opens, locks and reads the file at path (see tryOpenRegularFile()). A lock that another
    // program holds is waited for a few seconds (InUse), with the application's windows kept
    // painted; stillWanted's false ends the wait (Abandoned).
    StoreError open(const QString &path);
    const QByteArray &content() const { return old; }

    // Puts content in the file's place, each write checked as the system makes it, in the way
    // chooseWriteWay() picks from the file's facts before anything is written: a complete new file
    // takes the old one's place, or the file itself is overwritten. A new file that the system
    // refuses part of what the old one has is removed before the old one is touched, and the
    // file is then overwritten as the choice says. Overwritten, a shorter content is filled up to
    // the old size with padding.blank before the line end (padding.lineEnd, which content ends
    // with) that follows the last byte that changes, which whoever reads the file ignores, so
    // that nothing after it moves and no cut follows. Where it fails, the file is as it was.
    struct Padding
    {
        QByteArray blank;
        QByteArray lineEnd;
    };
    StoreError replaceContent(const QByteArray &content, const Padding &padding);

    // The same, with the way chosen from the facts given rather than the file's: for a test of
    // one way on a system that picks another (Wine picks InPlace). A refusal they lead to holds
    // as it does for the file's own.
    StoreError replaceContent(
        const QByteArray &content, const Padding &padding, const WriteFacts &facts);
    // What decides how the open file takes new content (writeFactsOf()).
    WriteFacts facts() const;

private:
    StoreError writeAs(const WriteChoice &choice, WriteFacts facts, const QByteArray &content,
        const Padding &padding);
    StoreError replace(const QByteArray &content, bool *refused);
    QByteArray padded(const QByteArray &content, const Padding &padding) const;
    StoreError overwrite(const QByteArray &content, const Padding &padding);

    qint64 maxSize;
    LinkRule rule;
    std::function<bool()> stillWanted;
    QFile file;
    FileLocation location;
    QByteArray old;
};

#endif // FILEREWRITE_H
