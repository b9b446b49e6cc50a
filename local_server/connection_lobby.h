#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

// Where the server's connections wait for a request, all in one thread and none on a worker: a
// connection goes to the workers only once its request's headers have all arrived. A slow
// client (a byte every few seconds) or an idle one (a kept-alive connection, or one that sends
// nothing) then holds a file descriptor, never a worker, and is closed at its deadline: no byte
// within `idle`, or headers still incomplete `headers` after the first byte. Linux only (epoll).
class ConnectionLobby
{
public:
    using Ready = std::function<void(int socket)>;

    ConnectionLobby(Ready ready, std::chrono::milliseconds idle, std::chrono::milliseconds headers);
    // Closes every waiting connection.
    ~ConnectionLobby();
    ConnectionLobby(const ConnectionLobby &) = delete;
    ConnectionLobby &operator=(const ConnectionLobby &) = delete;

    // Takes over `socket`: handed to the ready callback (on this lobby's thread) or closed.
    void admit(int socket);
    // Closes every waiting connection and every one admitted later.
    void close();

private:
    struct Waiting
    {
        std::chrono::steady_clock::time_point deadline;
        bool started = false; // a byte of the request has arrived
    };
    void run();
    // Peeks at what arrived; true when the headers are complete (or too long to wait for).
    enum class Arrival { Incomplete, Complete, Closed };
    Arrival inspect(int socket);
    void closeExpired();
    void drop(int socket); // with m_mutex held

    Ready m_ready;
    std::chrono::milliseconds m_idle;
    std::chrono::milliseconds m_headers;
    int m_epoll = -1;
    int m_wake = -1;
    bool m_closed = false;
    std::mutex m_mutex;
    std::unordered_map<int, Waiting> m_waiting;
    std::thread m_thread;
};
