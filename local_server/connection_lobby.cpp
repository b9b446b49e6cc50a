/*
 * Holds accepted sockets in one epoll thread until their request headers are in, then hands each
 * to the ready callback. admit() records a socket with a deadline and adds it to epoll; run()
 * peeks at what arrived and drops, hands over or keeps waiting, and sweeps out expired sockets
 * between batches. The map of waiting sockets and the closed flag are shared with the callers'
 * threads under m_mutex, and a socket belongs to the lobby just as long as it is in that map.
 */
#include "connection_lobby.h"

#ifdef __linux__
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Past this much without the blank line, the headers are the workers' to refuse.
constexpr size_t headerLimit = 64 * 1024;

void closeSocket(int socket)
{
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

} // namespace

ConnectionLobby::ConnectionLobby(Ready ready, std::chrono::milliseconds idle,
                                 std::chrono::milliseconds headers)
    : m_ready(std::move(ready)), m_idle(idle), m_headers(headers)
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    // Lets the destructor interrupt epoll_wait; run() looks at m_closed only when this descriptor
    // fires.
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &event);
    m_thread = std::thread([this] { run(); });
}

ConnectionLobby::~ConnectionLobby()
{
    // The order matters: m_closed must be set before the wake-up is written, or the thread would
    // find it false, and the two descriptors may go only after the join, because the thread still
    // uses them.
    close();
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    m_thread.join();
    ::close(m_wake);
    ::close(m_epoll);
}

void ConnectionLobby::admit(int socket)
{
    std::lock_guard lock(m_mutex);
    if (m_closed) {
        closeSocket(socket);
        return;
    }
    // Recorded under the same lock as the epoll registration, so an event that fires at once finds
    // its entry when run() gets the mutex.
    m_waiting[socket] = Waiting{std::chrono::steady_clock::now() + m_idle, false};
    // Edge-triggered: a peek leaves the bytes where they are, so only new bytes wake this up.
    // Bytes already there when it is added count as new.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = socket;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, socket, &event) != 0)
        drop(socket);
}

void ConnectionLobby::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    while (!m_waiting.empty())
        drop(m_waiting.begin()->first);
}

void ConnectionLobby::drop(int socket)
{
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
    m_waiting.erase(socket);
    closeSocket(socket);
}

ConnectionLobby::Arrival ConnectionLobby::inspect(int socket)
{
    static thread_local std::vector<char> buffer(headerLimit);
    // Peeking leaves the bytes in the socket, so whoever gets it from m_ready reads the request
    // from its first byte.
    const ssize_t size = ::recv(socket, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (size == 0 || (size < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        return Arrival::Closed;
    if (size < 0)
        return Arrival::Incomplete;
    const std::string_view arrived(buffer.data(), size_t(size));
    // A full buffer (65536 bytes) counts as complete even without a blank line, and bare line
    // feeds end the headers as well as CRLF.
    if (size_t(size) == buffer.size() || arrived.find("\r\n\r\n") != std::string_view::npos ||
        arrived.find("\n\n") != std::string_view::npos)
        return Arrival::Complete;
    return Arrival::Incomplete;
}

void ConnectionLobby::closeExpired()
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Collected first, because drop() erases from the map and would invalidate the iterator of a
    // loop over it.
    std::vector<int> expired;
    for (const auto &[socket, waiting] : m_waiting) {
        if (waiting.deadline <= now)
            expired.push_back(socket);
    }
    for (const int socket : expired)
        drop(socket);
}

void ConnectionLobby::run()
{
    constexpr int batch = 64;
    epoll_event events[batch];
    auto nextSweep = std::chrono::steady_clock::now();
    for (;;) {
        // The 100 ms timeout keeps the deadline sweep going when no socket has any news.
        const int count = epoll_wait(m_epoll, events, batch, 100);
        for (int i = 0; i < count; ++i) {
            const int socket = events[i].data.fd;
            if (socket == m_wake) {
                std::lock_guard lock(m_mutex);
                if (m_closed)
                    return;
                continue;
            }
            const Arrival arrival = inspect(socket);
            std::unique_lock lock(m_mutex);
            const auto found = m_waiting.find(socket);
            if (found == m_waiting.end())
                continue;
            if (arrival == Arrival::Closed) {
                drop(socket);
            } else if (arrival == Arrival::Complete) {
                // Out of epoll and the map before the handover: from here on neither later bytes
                // nor a deadline may touch a socket that others now own.
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, socket, nullptr);
                m_waiting.erase(found);
                // Released first so that the callback can call admit() or close(), which lock this
                // same mutex.
                lock.unlock();
                m_ready(socket);
            } else if (!found->second.started) {
                // Set once, at the first incomplete arrival; later bytes do not extend it, so with
                // a 10 s limit a client sending one byte a second is still closed after about 10
                // s.
                found->second.started = true;
                found->second.deadline = std::chrono::steady_clock::now() + m_headers;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextSweep) {
            closeExpired();
            nextSweep = now + std::chrono::milliseconds(100);
        }
    }
}

#endif
