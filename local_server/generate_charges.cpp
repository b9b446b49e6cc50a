/*
 * Decides whether a user's call may go ahead and keeps the books for it. admit() checks the last
 * minute in memory, then in one store transaction takes a credit or applies the free-call rules
 * and records the call as a row. Those rows are the only source for the free-call counts, so
 * giveBack() undoes a call by deleting its row. The per-minute list is not stored and starts empty
 * with each new object.
 */
#include "generate_charges.h"

#include "time_text.h"

#include <algorithm>

namespace {

constexpr std::int64_t day = 86400;

// For queries whose first column is an integer; std::get throws on another type.
std::int64_t count(Store &store, const std::string &sql, const std::vector<SqlValue> &params)
{
    const std::vector<SqlRow> rows = store.query(sql, params);
    return rows.empty() ? 0 : std::get<std::int64_t>(rows[0][0]);
}

} // namespace

GenerateCharges::GenerateCharges(Store &store, Limits limits) : m_store(store), m_limits(limits)
{
    auto lock = m_store.lock();
    // The daily counts of earlier versions: the calls themselves replace them.
    m_store.exec("DROP TABLE IF EXISTS generate_free_calls");
    m_store.exec("CREATE TABLE IF NOT EXISTS generate_calls ("
                 "id INTEGER PRIMARY KEY, user_id TEXT NOT NULL, called_at INTEGER NOT NULL, "
                 "free INTEGER NOT NULL)");
    m_store.exec("CREATE INDEX IF NOT EXISTS generate_calls_user_time "
                 "ON generate_calls (user_id, called_at)");
}

bool GenerateCharges::isFree(const std::string &operation)
{
    return operation == "solve" || operation == "add-backend";
}

GenerateCharges::Admission GenerateCharges::admit(const std::string &userId, bool freeOperation)
{
    // Held to the end, so two simultaneous calls cannot both pass the per-minute check on the last
    // place. It is taken before the store's lock; keep that order.
    const std::lock_guard guard(m_mutex);
    const std::int64_t now = nowSeconds();
    std::deque<std::int64_t> &recent = m_recentCalls[userId];
    // Times are appended in order, so the oldest is in front; a call at second 100 stops counting
    // at 160.
    while (!recent.empty() && recent.front() <= now - 60)
        recent.pop_front();
    if (recent.size() >= size_t(m_limits.callsPerMinute))
        return {Verdict::RateLimited};

    auto lock = m_store.lock();
    Store::Transaction transaction(m_store);
    // Only the window matters (and at least today, for the daily cap).
    m_store.execute("DELETE FROM generate_calls WHERE user_id = ? AND called_at <= ?",
                    {userId, now - std::max<std::int64_t>(m_limits.freeCallDays, 1) * day});
    if (freeOperation) {
        const Verdict verdict = admitFree(userId, now);
        if (verdict != Verdict::Free)
            return {verdict};
    } else {
        // One statement: two calls at once cannot both take the last credit.
        const int charged = m_store.execute(
            "UPDATE profiles SET credits = credits - 1 WHERE id = ? AND credits > 0", {userId});
        // No row matched: the profile is missing, or its credits are 0 or NULL.
        if (charged == 0)
            return {Verdict::InsufficientCredits};
    }
    m_store.execute("INSERT INTO generate_calls (user_id, called_at, free) VALUES (?, ?, ?)",
                    {userId, now, std::int64_t(freeOperation)});
    // Read under the same store lock as the insert, so the id is this call's; giveBack() needs it.
    const std::int64_t call = count(m_store, "SELECT last_insert_rowid()", {});
    transaction.commit();
    // Only after the commit, so refused calls do not use up the minute's places.
    recent.push_back(now);
    return {freeOperation ? Verdict::Free : Verdict::Charged, call};
}

GenerateCharges::Verdict GenerateCharges::admitFree(const std::string &userId, std::int64_t now)
{
    const std::int64_t windowStart = now - std::int64_t(m_limits.freeCallDays) * day;
    const std::int64_t paid = count(
        m_store,
        "SELECT count(*) FROM generate_calls WHERE user_id = ? AND free = 0 AND called_at > ?",
        {userId, windowStart});
    const std::int64_t free = count(
        m_store,
        "SELECT count(*) FROM generate_calls WHERE user_id = ? AND free = 1 AND called_at > ?",
        {userId, windowStart});
    // With 2 paid calls and 10 free per paid one, the 20th free call passes and the 21st is
    // refused; with none paid, 0 >= 0 refuses the first.
    if (free >= paid * m_limits.freeCallsPerPaidCall)
        return Verdict::FreeCallsUsedUp;
    // Counts from the last multiple of 86400, not over the past 24 hours: at now = 90000 the day
    // began at 86400.
    const std::int64_t today = count(
        m_store,
        "SELECT count(*) FROM generate_calls WHERE user_id = ? AND free = 1 AND called_at >= ?",
        {userId, now - now % day});
    if (today >= m_limits.freeCallsPerDay)
        return Verdict::FreeCapReached;
    return Verdict::Free;
}

// Credit and row are undone in one transaction. The time in m_recentCalls stays, so a failed call
// still counts towards the per-minute limit.
void GenerateCharges::giveBack(const std::string &userId, const Admission &admission)
{
    if (admission.verdict != Verdict::Charged && admission.verdict != Verdict::Free)
        return;
    auto lock = m_store.lock();
    Store::Transaction transaction(m_store);
    if (admission.verdict == Verdict::Charged)
        m_store.execute(
            "UPDATE profiles SET credits = credits + 1 WHERE id = ? AND credits IS NOT NULL",
            {userId});
    m_store.execute("DELETE FROM generate_calls WHERE id = ?", {admission.call});
    transaction.commit();
}
