#pragma once

#include <QCoroTask>
#include <QElapsedTimer>

// Long work on the UI thread (deleting a large folder, copying a large file) gives the event loop
// a turn every few milliseconds, so that the window repaints and a busy indicator keeps moving:
//
//     if (turns.due()) {
//         co_await eventLoopTurn();
//         turns.restart();
//     }
class EventLoopTurns
{
public:
    EventLoopTurns() { m_sinceTurn.start(); }

    // True once the work since the last turn has used up its slice.
    bool due() const { return m_sinceTurn.hasExpired(kSliceMilliseconds); }
    // The start of a new slice, after a turn.
    void restart() { m_sinceTurn.restart(); }

private:
    static constexpr qint64 kSliceMilliseconds = 8;
    QElapsedTimer m_sinceTurn;
};

// One turn of the event loop: whatever is due (timers, posted events, painting) runs, then the
// awaiting coroutine goes on.
QCoro::Task<> eventLoopTurn();
