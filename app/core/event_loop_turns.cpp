#include "event_loop_turns.h"

#include <QCoroTimer>

#include <chrono>

QCoro::Task<> eventLoopTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}
