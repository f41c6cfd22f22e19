#ifndef RETRYWAIT_H
#define RETRYWAIT_H

#include <QDeadlineTimer>

#include <functional>

// The wait for a lock that another program holds: a few seconds at most, with the
// application's events served meanwhile, so that its windows are painted and a request to close
// one is seen; a window that waits takes no input meanwhile by being disabled. stillWanted,
// where given, is asked after each moment: false ends the wait, as when the player closed the
// window.
class RetryWait
{
public:
    explicit RetryWait(std::function<bool()> stillWanted = {});

    // Waits a moment before the next try; false once the time is up or the wait was ended.
    bool pause();
    bool wasEnded() const { return ended; }

private:
    QDeadlineTimer deadline;
    std::function<bool()> stillWanted;
    bool ended = false;
};

#endif // RETRYWAIT_H
