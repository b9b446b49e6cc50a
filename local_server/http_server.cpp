/*
 * Serves HTTP connections so that a worker is held only while requests are being read and
 * answered. On Linux an accepted socket goes to the lobby, whose callback queues it for a pool
 * worker; serve() answers through a ConnectionStream, then gives the socket back to the lobby or
 * closes it. m_finishing is shared by the callback, serve() and finish(), and ends this cycle.
 * Elsewhere the library's own pool does the work.
 */
#include "http_server.h"

#ifdef __linux__
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll() takes a negative timeout as "wait forever"; with a deadline already
// past, the socket is only tested once.
int millisecondsUntil(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

bool waitFor(int socket, short events, int timeoutMs)
{
    pollfd entry{socket, events, 0};
    int result;
    while ((result = ::poll(&entry, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    // A hang-up or socket error also counts as ready; the recv() or send() that follows then
    // reports it.
    return result > 0;
}

// One connection's request on a worker, read through a buffer (the library reads headers a
// byte at a time), each read within the read timeout and the whole request by its deadline.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int socket, std::chrono::milliseconds readTimeout,
                     std::chrono::milliseconds writeTimeout, Clock::time_point deadline)
        : m_socket(socket), m_readTimeoutMs(int(readTimeout.count())),
          m_writeTimeoutMs(int(writeTimeout.count())), m_deadline(deadline)
    {
    }

    void extendDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    bool hasBuffered() const { return m_offset < m_size; }

    bool is_readable() const override
    {
        // With a read timeout of 10 s and 3 s left to the deadline, the wait is at most 3 s.
        // Buffered bytes answer at once, since poll() cannot see what has already left the socket.
        return hasBuffered() ||
               waitFor(m_socket, POLLIN, std::min(m_readTimeoutMs, millisecondsUntil(m_deadline)));
    }

    // Writable, and the client still there: a streamed answer stops for a client that left.
    bool is_writable() const override
    {
        if (!waitFor(m_socket, POLLOUT, m_writeTimeoutMs))
            return false;
        char byte;
        const ssize_t peeked = ::recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        // 0 means the client closed its side. With MSG_DONTWAIT a quiet client gives -1 instead of
        // blocking, and a waiting byte gives 1 and, through MSG_PEEK, stays there for the next
        // read().
        return peeked != 0;
    }

    ssize_t read(char *ptr, size_t size) override
    {
        // The socket is touched only once the buffer is used up. If 100 bytes arrive and the
        // caller asks for 1, this call returns 1 and the next 99 such calls copy from memory.
        if (!hasBuffered()) {
            if (!is_readable())
                return -1;
            ssize_t received;
            while ((received = ::recv(m_socket, m_buffer.data(), m_buffer.size(), 0)) < 0 &&
                   errno == EINTR) {
            }
            if (received <= 0)
                return received;
            m_offset = 0;
            m_size = size_t(received);
        }
        const size_t count = std::min(size, m_size - m_offset);
        std::copy_n(m_buffer.data() + m_offset, count, ptr);
        m_offset += count;
        return ssize_t(count);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        if (!waitFor(m_socket, POLLOUT, m_writeTimeoutMs))
            return -1;
        ssize_t sent;
        // May send fewer than `size` bytes; the returned count tells the caller how many.
        // MSG_NOSIGNAL makes a closed connection an error here instead of a SIGPIPE.
        while ((sent = ::send(m_socket, ptr, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
        }
        return sent;
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            describe(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            describe(address, length, ip, port);
    }

    socket_t socket() const override { return m_socket; }

private:
    static void describe(const sockaddr_storage &address, socklen_t length, std::string &ip,
                         int &port)
    {
        std::array<char, NI_MAXHOST> host{};
        std::array<char, NI_MAXSERV> service{};
        if (::getnameinfo(reinterpret_cast<const sockaddr *>(&address), length, host.data(),
                          host.size(), service.data(), service.size(),
                          NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host.data();
            port = std::atoi(service.data());
        }
    }

    int m_socket;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    Clock::time_point m_deadline;
    std::array<char, 4096> m_buffer{};
    size_t m_offset = 0;
    size_t m_size = 0;
};

} // namespace

HttpServer::HttpServer(Limits limits) : m_limits(limits)
{
    m_workers = std::make_unique<httplib::ThreadPool>(size_t(limits.workers));
    m_lobby = std::make_unique<ConnectionLobby>(
        [this](int socket) {
            if (m_finishing) {
                ::shutdown(socket, SHUT_RDWR);
                ::close(socket);
                return;
            }
            m_workers->enqueue([this, socket] { serve(socket); });
        },
        limits.idleDeadline, limits.headerDeadline);
    // The library's own workers only pass each new connection on.
    new_task_queue = [] { return new httplib::ThreadPool(2); };
}

HttpServer::~HttpServer()
{
    finish();
}

void HttpServer::finish()
{
    // Only the first call does the work, so the destructor can follow an explicit finish(). The
    // flag goes up before the lobby closes, so that serve() sees it and closes its connection
    // instead of handing it back.
    if (m_finishing.exchange(true))
        return;
    m_lobby->close();
    m_workers->shutdown();
}

bool HttpServer::process_and_close_socket(socket_t sock)
{
    // The socket stays open despite the method's name: it now belongs to the lobby, and later to
    // the worker that serves it.
    m_lobby->admit(sock);
    return true;
}

void HttpServer::serve(int socket)
{
    const auto readTimeout =
        std::chrono::seconds(read_timeout_sec_) + std::chrono::microseconds(read_timeout_usec_);
    const auto writeTimeout =
        std::chrono::seconds(write_timeout_sec_) + std::chrono::microseconds(write_timeout_usec_);
    ConnectionStream stream(socket,
                            std::chrono::duration_cast<std::chrono::milliseconds>(readTimeout),
                            std::chrono::duration_cast<std::chrono::milliseconds>(writeTimeout),
                            Clock::now() + m_limits.requestDeadline);
    for (;;) {
        bool connectionClosed = false;
        const bool answered =
            process_request(stream, m_finishing, connectionClosed, [](httplib::Request &) {});
        if (!answered || connectionClosed || m_finishing || svr_sock_ == INVALID_SOCKET)
            break;
        // A request sent along with the last one is in the buffer, not on the socket.
        if (stream.hasBuffered()) {
            // Each buffered request gets a full requestDeadline of its own, not what the previous
            // one left over.
            stream.extendDeadline(Clock::now() + m_limits.requestDeadline);
            continue;
        }
        // From here another worker may already be using the socket, so this one returns without
        // touching it. The stream's buffer is empty at this point, so no received byte is lost
        // with it.
        m_lobby->admit(socket);
        return;
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

#else

HttpServer::HttpServer(Limits limits) : m_limits(limits)
{
    // `limits` is captured by value because the library calls this after the constructor has
    // returned.
    new_task_queue = [limits] { return new httplib::ThreadPool(size_t(limits.workers)); };
}

HttpServer::~HttpServer() = default;

void HttpServer::finish() {}

#endif
