#include "retrywait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace {

// Another program holds a level-code file only while it saves it, a moment; five seconds outlast
// that even on a slow disk, and are short enough that a player waiting on the window is told
// why soon. Between tries, a pause too short to notice that still lets the holder go on.
constexpr int waitMilliseconds = 5000;
constexpr int retryMilliseconds = 25;

// Serves the application's events for a moment where this is its main thread; else sleeps.
void serveEvents(int milliseconds)
{
    QCoreApplication *application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        // A window manager's close request counts as user input to Qt: it must come through.
        loop.exec();
    } else {
        QThread::msleep(milliseconds);
    }
}

} // namespace

RetryWait::RetryWait(std::function<bool()> stillWanted)
    : deadline(waitMilliseconds)
    , stillWanted(std::move(stillWanted))
{ }

bool RetryWait::pause()
{
    if (ended || deadline.hasExpired())
        return false;
    serveEvents(retryMilliseconds);
    ended = stillWanted && !stillWanted();
    return !ended;
}
