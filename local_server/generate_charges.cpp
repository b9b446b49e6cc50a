#include "generate_charges.h"

#include "time_text.h"

GenerateCharges::GenerateCharges(Store &store, int callsPerMinute, int freeCallsPerDay)
    : m_store(store), m_callsPerMinute(callsPerMinute), m_freeCallsPerDay(freeCallsPerDay)
{
    auto lock = m_store.lock();
    m_store.exec("CREATE TABLE IF NOT EXISTS generate_free_calls ("
                 "user_id TEXT NOT NULL, day INTEGER NOT NULL, calls INTEGER NOT NULL, "
                 "PRIMARY KEY (user_id, day))");
}

bool GenerateCharges::isFree(const std::string &operation)
{
    return operation == "solve" || operation == "add-backend";
}

GenerateCharges::Verdict GenerateCharges::admit(const std::string &userId, bool freeOperation)
{
    const std::lock_guard guard(m_mutex);
    const std::int64_t now = nowSeconds();
    std::deque<std::int64_t> &recent = m_recentCalls[userId];
    while (!recent.empty() && recent.front() <= now - 60)
        recent.pop_front();
    if (recent.size() >= size_t(m_callsPerMinute))
        return Verdict::RateLimited;

    auto lock = m_store.lock();
    if (freeOperation) {
        const std::int64_t day = now / 86400;
        Store::Transaction transaction(m_store);
        // Only today's count matters; older days go as the user's next free call comes.
        m_store.execute("DELETE FROM generate_free_calls WHERE user_id = ? AND day < ?",
                        {userId, day});
        const int counted = m_store.execute(
            "INSERT INTO generate_free_calls (user_id, day, calls) VALUES (?, ?, 1) "
            "ON CONFLICT(user_id, day) DO UPDATE SET calls = calls + 1 WHERE calls < ?",
            {userId, day, std::int64_t(m_freeCallsPerDay)});
        if (counted == 0 || m_freeCallsPerDay <= 0)
            return Verdict::FreeCapReached;
        transaction.commit();
    } else {
        // One statement: two calls at once cannot both take the last credit.
        const int charged = m_store.execute(
            "UPDATE profiles SET credits = credits - 1 WHERE id = ? AND credits > 0", {userId});
        if (charged == 0)
            return Verdict::InsufficientCredits;
    }
    recent.push_back(now);
    return freeOperation ? Verdict::Free : Verdict::Charged;
}

void GenerateCharges::refund(const std::string &userId)
{
    auto lock = m_store.lock();
    m_store.execute(
        "UPDATE profiles SET credits = credits + 1 WHERE id = ? AND credits IS NOT NULL", {userId});
}
