#ifndef RETRYWAIT_H
#define RETRYWAIT_H

#include <QDeadlineTimer>

// The wait for a lock that another program holds: a few seconds at most, with the
// application's events served meanwhile, so that its windows are painted and a request to close
// one is seen; a window that waits takes no input meanwhile by being disabled. The player may
// end the wait by closing the window.
class RetryWait
{
public:
    RetryWait();

    // Waits a moment before the next try; false once the time is up or the wait was ended.
    bool pause();
    bool wasEnded() const;

    // Ends every wait under way, and those to come until allowAgain().
    static void endAll();
    static void allowAgain();

private:
    QDeadlineTimer deadline;
};

#endif // RETRYWAIT_H
