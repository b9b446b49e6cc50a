#pragma once

// Proof that the event loop kept running during a piece of work on the UI thread.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// A fast timer that records the longest time between two of its turns; the start of the watch
// and the moment it is read count as turns too, so work that never lets the loop run shows as
// one long gap.
class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turn(); });
        m_clock.start();
        m_last = 0;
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
    void turn()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_turns;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_turns = 0;
};
