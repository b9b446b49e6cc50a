#pragma once

#include <QCoroTask>
#include <QElapsedTimer>

// Long work on the UI thread (deleting a large folder, copying a large file) gives the event loop
// a turn every few milliseconds, so that the window repaints and a busy indicator keeps moving:
//
//     EventLoopTurns turns;
//     for (...) {
//         ...one small piece of the work...
//         co_await turns.pause();
//     }
class EventLoopTurns
{
public:
    EventLoopTurns() { m_sinceTurn.start(); }

    // Lets the event loop run once the work since the last turn has used up its slice; returns
    // at once otherwise.
    QCoro::Task<> pause();

private:
    static constexpr qint64 kSliceMilliseconds = 8;
    QElapsedTimer m_sinceTurn;
};
