// The local backend with slow and idle clients connected: 70 connections sending a byte of their
// request every 5 s and 500 that send nothing. Times a plain request on a new connection without
// them, then with them, and prints both medians and the worst. Linux (raw sockets).
//
// QUELVO_SLOW_CLIENTS (default 70), QUELVO_IDLE_CLIENTS (default 500), QUELVO_SLOW_ROUNDS (20).
#include "bench_settings.h"
#include "support/local_backend.h"

#include <QCoreApplication>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Opens a plain TCP connection to the loopback address, bypassing the HTTP library so that a
// request can be left unfinished. Returns the descriptor, which the caller closes, or -1 when the
// connection fails.
int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

struct Timings
{
    double medianMs = 0;
    double worstMs = 0;
    int failures = 0;
};

// Needs at least one round, as the median and the worst are read from the list; environmentInt
// yields only positive numbers.
Timings timeRequests(const LocalBackend &backend, int rounds)
{
    std::vector<double> times;
    Timings timings;
    for (int i = 0; i < rounds; ++i) {
        // A new client each round, so every request has to be accepted by the backend afresh
        // instead of using a connection it already serves.
        httplib::Client client(backend.baseUrl().toStdString());
        client.set_read_timeout(60);
        const httplib::Headers headers{{"apikey", backend.anonKey().toStdString()}};
        const auto start = Clock::now();
        const auto result = client.Get("/rest/v1/Important?select=name", headers);
        // Failed requests are timed too, so a timeout shows in the worst time as well as in the
        // failures.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!result || result->status != 200)
            ++timings.failures;
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper of the two middle values: with 20 rounds, index 10, the
    // eleventh smallest.
    timings.medianMs = times[times.size() / 2];
    timings.worstMs = times.back();
    return timings;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int slowCount = environmentInt("QUELVO_SLOW_CLIENTS", 70);
    const int idleCount = environmentInt("QUELVO_IDLE_CLIENTS", 500);
    const int rounds = environmentInt("QUELVO_SLOW_ROUNDS", 20);
    LocalBackend backend;
    const Timings alone = timeRequests(backend, rounds);

    std::vector<int> slow;
    std::vector<int> idle;
    for (int i = 0; i < slowCount; ++i) {
        slow.push_back(connectTo(backend.port()));
        // Begins a request line that never ends, as drip only adds more letters. MSG_NOSIGNAL
        // turns a write to a closed connection into an error return; otherwise SIGPIPE would end
        // the bench.
        [[maybe_unused]] const ssize_t sent = ::send(slow.back(), "G", 1, MSG_NOSIGNAL);
    }
    for (int i = 0; i < idleCount; ++i)
        idle.push_back(connectTo(backend.port()));
    std::atomic<bool> done = false;
    std::thread drip([&] {
        while (!done) {
            // 50 sleeps of 100 ms make the 5 s pause. Checking done between them lets the join
            // below return quickly.
            for (int i = 0; i < 50 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (const int socket : slow)
                ::send(socket, "E", 1, MSG_NOSIGNAL);
        }
    });
    // Gives the backend a moment to take in the new connections before the timing starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Timings crowded = timeRequests(backend, rounds);
    // The thread must have ended before the sockets are closed, since it still sends on them and a
    // closed descriptor's number can be reused.
    done = true;
    drip.join();
    for (const int socket : slow)
        ::close(socket);
    for (const int socket : idle)
        ::close(socket);

    std::printf("request on a new connection, %d rounds\n", rounds);
    std::printf("  alone:                      median %.2f ms, worst %.2f ms, %d failed\n",
                alone.medianMs, alone.worstMs, alone.failures);
    std::printf("  with %d slow and %d idle:   median %.2f ms, worst %.2f ms, %d failed\n",
                slowCount, idleCount, crowded.medianMs, crowded.worstMs, crowded.failures);
    // Only failed requests fail the bench; slow ones are just printed.
    return alone.failures + crowded.failures == 0 ? 0 : 1;
}
