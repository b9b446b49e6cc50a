/*
 * Gives the time as whole seconds since the Unix epoch, shifted by a process-wide offset, and
 * formats such seconds as UTC text. The offset is atomic, so it may be set while other threads
 * read the clock.
 */
#include "time_text.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace {

std::atomic<std::int64_t> clockOffset = 0;

} // namespace

std::int64_t nowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
               .count() +
           clockOffset.load(std::memory_order_relaxed);
}

void setClockOffset(std::int64_t seconds)
{
    clockOffset.store(seconds, std::memory_order_relaxed);
}

namespace {

std::string format(std::int64_t seconds, const char *pattern)
{
    const std::time_t time = std::time_t(seconds);
    std::tm parts{};
#ifdef _WIN32
    // The two variants take their arguments in opposite order; both fill the caller's struct, so
    // threads share no buffer.
    gmtime_s(&parts, &time);
#else
    gmtime_r(&time, &parts);
#endif
    char text[40];
    std::strftime(text, sizeof text, pattern, &parts);
    return text;
}

} // namespace

std::string isoTimeUtc(std::int64_t seconds)
{
    return format(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

std::string isoTimeOffset(std::int64_t seconds)
{
    return format(seconds, "%Y-%m-%dT%H:%M:%S+00:00");
}
