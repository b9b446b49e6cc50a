#include "event_loop_turns.h"

#include <QCoroTimer>

#include <chrono>

QCoro::Task<> EventLoopTurns::pause()
{
    if (!m_sinceTurn.hasExpired(kSliceMilliseconds))
        co_return;
    // The next slice starts now, before the suspension, so nothing of the object is read after it.
    m_sinceTurn.restart();
    // Whatever is due (timers, posted events, painting) runs, then the work goes on.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
