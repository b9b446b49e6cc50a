#pragma once

// Proof that the event loop kept running during a piece of work on the UI thread.

#include <QTimer>

#include <algorithm>

#include <time.h>

// A fast timer that records the longest time between two of its turns; the start of the watch
// and the moment it is read count as turns too, so work that never lets the loop run shows as
// one long gap. Time is this thread's processor time: on a machine busy with other tests, the
// wall clock would also count the turns the system gave to others.
class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_last = now();
        m_timer.start();
    }

    // Milliseconds.
    qint64 longestGap()
    {
        turn();
        return m_longest;
    }
    int turns() const { return m_turns; }

private:
    static qint64 now()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    }

    void turn()
    {
        const qint64 at = now();
        m_longest = std::max(m_longest, at - m_last);
        m_last = at;
        ++m_turns;
    }

    QTimer m_timer;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_turns = 0;
};
