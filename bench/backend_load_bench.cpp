// Load test of the local backend: many clients at once, each doing the home screen's reads
// (profile, version, tutorial video, ready-made apps) and one conditional credit deduction per
// round, the way the program sends them. Checks that no deduction is lost and no request fails,
// and prints throughput and latency. Then a Google Benchmark of one client's home-screen reads.
//
// QUELVO_LOAD_CLIENTS (default 32), QUELVO_LOAD_USERS (default 4), QUELVO_LOAD_ROUNDS (default 20).
#include "bench_settings.h"
#include "support/local_backend.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct User
{
    std::string id;
    std::string token;
};

// What one client thread measured. Each thread fills its own, so no lock is needed, and runLoad
// merges them after the join. A conflict is an expected result of clients sharing a user, so it is
// counted apart from the errors.
struct Latencies
{
    std::vector<double> reads; // milliseconds
    std::vector<double> writes;
    long conflicts = 0; // conditional writes that found the value changed
    long errors = 0;
    std::string firstError;
};

// One client of the program: its own connection, the user's token.
class HomeScreenClient
{
public:
    HomeScreenClient(const std::string &baseUrl, const std::string &anonKey, const User &user)
        : m_client(baseUrl), m_user(user)
    {
        // Rounds reuse one connection, so the latencies are mostly those of requests, not of
        // connecting. Without TCP_NODELAY, small writes could be held back and distort them.
        m_client.set_keep_alive(true);
        m_client.set_tcp_nodelay(true);
        m_client.set_read_timeout(30);
        m_headers = {{"apikey", anonKey}, {"Authorization", "Bearer " + user.token}};
    }

    void homeScreenReads(Latencies &latencies)
    {
        get("/rest/v1/profiles?select=full_name,projects,credits&id=eq." + m_user.id, true,
            latencies);
        get("/rest/v1/Important?select=value&name=eq.version", true, latencies);
        get("/rest/v1/Important?select=value&name=eq.video", false, latencies);
        get("/rest/v1/template?select=name,code,features,thumbnail", false, latencies);
    }

    // Reads the balance and lowers it where it still holds the value read; again on a conflict.
    bool deductCredit(Latencies &latencies)
    {
        // Leaves with true after one successful write, with false when the balance can't be read,
        // is used up or the write fails. A conflict goes round again with a fresh read, since the
        // old value can no longer match.
        for (;;) {
            const Json row =
                get("/rest/v1/profiles?select=credits&id=eq." + m_user.id, true, latencies);
            // A failed GET gives a null Json, which is not an object; get has already counted that
            // error.
            if (!row.is_object() || !row["credits"].is_number_integer())
                return false;
            const long credits = row["credits"].get<long>();
            if (credits <= 0)
                return false;
            httplib::Headers headers = m_headers;
            headers.emplace("Content-Profile", "public");
            headers.emplace("Prefer", "return=representation");
            const auto start = Clock::now();
            // The credits filter makes the write a compare-and-swap. If two clients both read 100,
            // both ask to set 99 where credits is 100: the first changes the row, the second
            // matches none and gets an empty array. Without the filter both would succeed and one
            // deduction would be lost.
            const httplib::Result result =
                m_client.Patch("/rest/v1/profiles?id=eq." + m_user.id + "&credits=eq." +
                                   std::to_string(credits) + "&select=*",
                               headers, Json{{"credits", credits - 1}}.dump(), "application/json");
            // Taken before the answer is looked at, so conflicts and failed writes count in the
            // write latencies too.
            latencies.writes.push_back(milliseconds(start));
            // The false argument makes broken JSON a discarded value instead of an exception. It
            // is no array, so it ends up as an error below, like a failed request.
            const Json rows = result && result->status == 200
                                  ? Json::parse(result->body, nullptr, false)
                                  : Json();
            if (!rows.is_array()) {
                fail(latencies, "PATCH", result);
                return false;
            }
            if (rows.size() == 1)
                return true;
            ++latencies.conflicts;
        }
    }

private:
    static double milliseconds(Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // Counts every failure but keeps the text of the first only, as the later ones often follow
    // from it.
    void fail(Latencies &latencies, const char *what, const httplib::Result &result)
    {
        if (latencies.errors++ == 0)
            latencies.firstError = std::string(what) + ": " +
                                   (result ? std::to_string(result->status) + ' ' + result->body
                                           : httplib::to_string(result.error()));
    }

    Json get(const std::string &path, bool single, Latencies &latencies)
    {
        httplib::Headers headers = m_headers;
        headers.emplace("Accept-Profile", "public");
        // The first type asks for the row itself as one object, the second for an array of rows.
        // deductCredit relies on the object form when it reads the balance.
        headers.emplace("Accept",
                        single ? "application/vnd.pgrst.object+json" : "application/json");
        const auto start = Clock::now();
        const httplib::Result result = m_client.Get(path, headers);
        latencies.reads.push_back(milliseconds(start));
        if (!result || result->status != 200) {
            fail(latencies, "GET", result);
            return Json();
        }
        return Json::parse(result->body, nullptr, false);
    }

    httplib::Client m_client;
    User m_user;
    httplib::Headers m_headers;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Benchmark functions receive only their State, so the backend and the user reach them through
// these globals. main sets the backend before anything runs.
LocalBackend *g_backend = nullptr;
// Set by runLoad, so the load test must come before the benchmarks.
User g_benchUser;

bool runLoad()
{
    const int clients = environmentInt("QUELVO_LOAD_CLIENTS", 32);
    // Never more users than clients, so each user has at least one. By default 8 clients share a
    // user, which is what provokes the conflicts.
    const int userCount = std::min(clients, environmentInt("QUELVO_LOAD_USERS", 4));
    const int rounds = environmentInt("QUELVO_LOAD_ROUNDS", 20);
    // Far above what the default settings take from one user (8 clients x 20 rounds = 160). A
    // balance that ran out would make deductCredit return false and fail the check at the end.
    const int credits = 100000;

    std::vector<User> users;
    for (int i = 0; i < userCount; ++i) {
        const Json session = g_backend->createUser(QStringLiteral("load%1@example.com").arg(i),
                                                   QStringLiteral("password1"));
        users.push_back(
            {session["user"]["id"].get<std::string>(), session["access_token"].get<std::string>()});
        g_backend->setProfile(toQString(users.back().id), Json{{"credits", credits}});
    }
    g_benchUser = users.front();

    // Sized before the threads start, so each writes to its own element and the vectors never
    // reallocate under them.
    std::vector<Latencies> results(static_cast<size_t>(clients));
    std::vector<int> deducted(static_cast<size_t>(clients), 0);
    std::atomic<int> ready = 0;
    const std::string baseUrl = g_backend->baseUrl().toStdString();
    const std::string anonKey = g_backend->anonKey().toStdString();
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            HomeScreenClient client(baseUrl, anonKey, users[size_t(c % userCount)]);
            ++ready;
            // Holds the clients until the last one is built, so that they all begin to send
            // together.
            while (ready < clients)
                std::this_thread::yield();
            for (int r = 0; r < rounds; ++r) {
                client.homeScreenReads(results[size_t(c)]);
                if (client.deductCredit(results[size_t(c)]))
                    ++deducted[size_t(c)];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    Latencies all;
    for (const Latencies &result : results) {
        all.reads.insert(all.reads.end(), result.reads.begin(), result.reads.end());
        all.writes.insert(all.writes.end(), result.writes.begin(), result.writes.end());
        all.conflicts += result.conflicts;
        all.errors += result.errors;
        if (all.firstError.empty())
            all.firstError = result.firstError;
    }
    long expectedLeft = 0;
    long left = 0;
    for (int u = 0; u < userCount; ++u) {
        int taken = 0;
        // The same assignment as c % userCount above, walked from the user's side: with 4 users,
        // user 1 has clients 1, 5, 9 and so on.
        for (int c = u; c < clients; c += userCount)
            taken += deducted[size_t(c)];
        expectedLeft += credits - taken;
        // Asks the server for the balance after all threads have joined, to compare it with what
        // the clients believe they took.
        const TestHttpReply row =
            g_backend->get(QStringLiteral("/rest/v1/profiles?select=credits&id=eq.") +
                               toQString(users[size_t(u)].id),
                           g_backend->serviceKey());
        left += row.json()[0]["credits"].get<long>();
    }
    long totalDeducted = 0;
    for (int d : deducted)
        totalDeducted += d;

    // A round without conflicts is 6 requests: four home-screen reads, the balance read and the
    // write. The defaults give 32 x 20 x 6 = 3840, and each conflict adds a read and a write.
    const size_t requests = all.reads.size() + all.writes.size();
    std::printf(
        "backend load: %d clients, %d users, %d rounds: %zu requests in %.2f s = %.0f requests/s\n",
        clients, userCount, rounds, requests, seconds, double(requests) / seconds);
    std::printf("  reads  %zu: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                all.reads.size(), percentile(all.reads, 0.5), percentile(all.reads, 0.9),
                percentile(all.reads, 0.99), percentile(all.reads, 1.0));
    std::printf("  writes %zu: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
                all.writes.size(), percentile(all.writes, 0.5), percentile(all.writes, 0.9),
                percentile(all.writes, 0.99), percentile(all.writes, 1.0));
    std::printf("  deductions %ld of %d, stale conditional writes retried %ld, errors %ld, credits "
                "left %ld "
                "(expected %ld)\n",
                totalDeducted, clients * rounds, all.conflicts, all.errors, left, expectedLeft);
    if (all.errors)
        std::printf("  first error: %s\n", all.firstError.c_str());
    // Every round must have taken its credit, and the balances must agree with the clients'
    // counts. Were two clients told they succeeded while the balance fell by one, left would
    // exceed expectedLeft.
    const bool ok =
        all.errors == 0 && totalDeducted == long(clients) * rounds && left == expectedLeft;
    std::printf("  %s\n", ok ? "OK: no deduction lost, no error" : "FAILED");
    return ok;
}

void BM_HomeScreenReads(benchmark::State &state)
{
    HomeScreenClient client(g_backend->baseUrl().toStdString(), g_backend->anonKey().toStdString(),
                            g_benchUser);
    Latencies latencies;
    for (auto _ : state)
        client.homeScreenReads(latencies);
    if (latencies.errors)
        state.SkipWithError(latencies.firstError.c_str());
}
// Real time, because the client mostly waits for the backend and its CPU time would hide that.
BENCHMARK(BM_HomeScreenReads)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One client without rivals, so this times the balance read plus the write. Each successful
// iteration takes a real credit from what runLoad left to g_benchUser.
void BM_ConditionalDeduction(benchmark::State &state)
{
    HomeScreenClient client(g_backend->baseUrl().toStdString(), g_backend->anonKey().toStdString(),
                            g_benchUser);
    Latencies latencies;
    for (auto _ : state)
        client.deductCredit(latencies);
    if (latencies.errors)
        state.SkipWithError(latencies.firstError.c_str());
}
BENCHMARK(BM_ConditionalDeduction)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

// The exit code reflects the load test alone; benchmark errors are only printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    LocalBackend backend;
    g_backend = &backend;
    const bool ok = runLoad();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
