#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Small helpers shared by the tests: fixture files, whole-file reads and writes, and a
// temporary folder that is the current directory while it lives.
namespace TestSupport {

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

inline QByteArray fixture(const QString &name)
{
    const QString path = QStringLiteral(FIXTURE_DIR "/") + name;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(path));
    return file.readAll();
}

class WorkingDirectory
{
public:
    WorkingDirectory()
        : previous(QDir::currentPath())
    {
        QDir::setCurrent(dir.path());
    }
    ~WorkingDirectory() { QDir::setCurrent(previous); }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    QString path() const { return dir.path(); }
    QString filePath(const QString &name) const { return dir.filePath(name); }

private:
    QTemporaryDir dir;
    QString previous;
};

// Answers every modal message box that comes up while it lives, and notes what each showed, so
// that a box the test did not expect is seen rather than left waiting for a click.
class ModalBoxWatcher : public QObject
{
public:
    ModalBoxWatcher()
    {
        connect(&timer, &QTimer::timeout, this, &ModalBoxWatcher::answer);
        timer.start(20);
    }

    QStringList boxes;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        QStringList seen { box->windowTitle(), box->text() };
        seen << (box->icon() == QMessageBox::Warning ? QStringLiteral("warning icon")
                                                     : QStringLiteral("other icon"));
        seen << (box->standardButtons() == QMessageBox::Ok ? QStringLiteral("OK button")
                                                           : QStringLiteral("other buttons"));
        seen << (box->parentWidget() ? QStringLiteral("parent") : QStringLiteral("no parent"));
        boxes << seen.join(QLatin1String(" | "));
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }

    QTimer timer;
};

} // namespace TestSupport

#endif // TESTSUPPORT_H
