#ifndef FILEREWRITE_H
#define FILEREWRITE_H

#include "fileaccess.h"

#include <QByteArray>
#include <QFile>

class QString;

// Reads the regular file at path whole, but never more than one byte past maxSize, whatever is
// there: a larger file is TooLarge.
StoreError readRegularFile(const QString &path, qint64 maxSize, QByteArray *bytes,
    LinkRule rule = LinkRule::FollowSafeLinks);

// A regular file, read whole and held under an exclusive lock until new content takes its
// place: the safe write to disk, which knows nothing of what the file holds.
class FileRewrite
{
public:
    explicit FileRewrite(qint64 maxSize);

    // Opens, locks and reads the file at path (see tryOpenRegularFile()). A lock that another
    // program holds is waited for a few seconds (InUse), with the application's windows kept
    // painted; RetryWait::endAll() ends the wait (Abandoned).
    StoreError open(const QString &path, LinkRule rule = LinkRule::FollowSafeLinks);
    const QByteArray &content() const { return old; }

    // Puts content in the file's place, each write checked as the system makes it: as a
    // complete new file where that can be done without changing who may use it, or else
    // written in place. Where it fails, the file is as it was. Written in place, a file of up
    // to atomicWriteSize never shrinks: a shorter content is filled up to the old size with
    // filling.blank before its last line end (filling.lineEnd), which whoever reads the file
    // ignores, so that one write changes the file. A process killed at any moment then leaves
    // the old file or the new one whole: at any size as a new file, up to atomicWriteSize in
    // place.
    struct Filling
    {
        QByteArray blank;
        QByteArray lineEnd;
    };
    StoreError replaceContent(const QByteArray &content, const Filling &filling);

    // The most that one write of the system changes all at once, or not at all, for a process
    // that is killed: one page.
    static constexpr qint64 atomicWriteSize = 4096;

private:
    enum class Strategy
    {
        Replace, // a complete new file beside the old one takes its place
        InPlace // the file itself is overwritten, growing first so that a full disk stops it
    };
    // Where a replacement stopped, which decides whether writing in place may follow.
    enum class Stage
    {
        Done,
        CreateBeside, // the folder takes no new file
        KeepAccess, // the new file could not have the old one's owner, attributes or names
        Write, // the new file could not be written whole: nothing is stored
        PutInPlace, // the new file may not take the old one's place
        Reclaim // the old file, let go of for the replacement, could not be taken again unchanged
    };
    struct Failure
    {
        Stage stage;
        StoreError error;
    };

    static bool writesInPlaceAfter(Stage stage);
    Failure replace(const QByteArray &content);
    StoreError writeInPlace(const QByteArray &content, const Filling &filling);
    StoreError growTailFirst(const QByteArray &content);

    qint64 maxSize;
    QFile file;
    FileLocation location;
    QByteArray old;
};

#endif // FILEREWRITE_H
