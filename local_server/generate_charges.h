#pragma once

#include "store.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// What a call of the generate function costs its user, decided before the model is asked:
// one credit for a paid operation (generate, update, or one that names none), nothing for a
// free one (solve, add backend) up to a daily cap, and no more than a number of calls a minute.
// A call that is refused is neither charged nor counted.
class GenerateCharges
{
public:
    enum class Verdict {
        Charged,             // one credit taken
        Free,                // counted against the day's free calls
        RateLimited,         // too many calls in the last minute
        FreeCapReached,      // no free call left today
        InsufficientCredits, // no credit (or no profile) to take
    };

    GenerateCharges(Store &store, int callsPerMinute, int freeCallsPerDay);

    Verdict admit(const std::string &userId, bool freeOperation);
    // Gives back the credit of a call the model did not answer (unreachable, 5xx).
    void refund(const std::string &userId);

    // The operations that cost nothing, as the program names them in x-quelvo-operation.
    static bool isFree(const std::string &operation);

private:
    Store &m_store;
    const int m_callsPerMinute;
    const int m_freeCallsPerDay;
    std::mutex m_mutex; // the recent calls, and a check with the charge that depends on it
    std::map<std::string, std::deque<std::int64_t>> m_recentCalls;
};
