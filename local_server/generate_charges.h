#pragma once

#include "store.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

// What a call of the generate function costs its user, decided before the model is asked:
// one credit for a paid operation (generate, update, or one that names none), nothing for a
// free one (solve, add backend). Free calls belong to paid work: a user's free calls of the
// last days stay under a number per paid call of the same days, and under a daily cap; a user
// who never paid gets none. No more than a number of calls a minute. A call that is refused is
// neither charged nor counted, and one the model did not answer is given back.
class GenerateCharges
{
public:
    struct Limits
    {
        int callsPerMinute = 30;       // QUELVO_RATE_LIMIT_PER_MINUTE
        int freeCallsPerDay = 100;     // QUELVO_FREE_CALLS_PER_DAY
        int freeCallsPerPaidCall = 10; // QUELVO_FREE_CALLS_PER_PAID_CALL
        int freeCallDays = 30;         // QUELVO_FREE_CALL_DAYS: the window of both counts
    };

    enum class Verdict {
        Charged,             // one credit taken
        Free,                // counted as a free call
        RateLimited,         // too many calls in the last minute
        FreeCapReached,      // no free call left today
        FreeCallsUsedUp,     // not enough paid calls in the window for another free one
        InsufficientCredits, // no credit (or no profile) to take
    };

    struct Admission
    {
        Verdict verdict = Verdict::InsufficientCredits;
        std::int64_t call = 0; // the recorded call, when charged or free
    };

    GenerateCharges(Store &store, Limits limits);

    Admission admit(const std::string &userId, bool freeOperation);
    // Gives back what an admitted call cost: its credit when it was charged, and the call itself
    // (it no longer counts as paid, nor against the free calls).
    void giveBack(const std::string &userId, const Admission &admission);

    // The operations that cost nothing, as the program names them in x-quelvo-operation.
    static bool isFree(const std::string &operation);

private:
    Verdict admitFree(const std::string &userId, std::int64_t now);

    Store &m_store;
    const Limits m_limits;
    std::mutex m_mutex; // the recent calls, and a check with the charge that depends on it
    std::map<std::string, std::deque<std::int64_t>> m_recentCalls;
};
