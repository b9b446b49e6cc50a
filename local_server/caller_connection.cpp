/*
 * Finds the socket behind an HTTP request and reports whether the client has hung up. The
 * constructor searches the process's open descriptors once for the one whose two ends match the
 * request, and closed() then polls that descriptor without blocking. Nothing here closes it, and
 * its number may be reused after the connection ends, so ask only while the request is being
 * served. On Windows the answer is always false.
 */
#include "caller_connection.h"

#include <httplib.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#endif

namespace {

#ifndef _WIN32
// "127.0.0.1" and 8080 from an IPv4 or IPv6 socket address.
bool sameAddress(const sockaddr_storage &address, const std::string &ip, int port)
{
    // Starts zeroed, so a failed conversion compares as an empty string. The size fits both
    // address families.
    char text[INET6_ADDRSTRLEN] = {};
    int actualPort = -1;
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        actualPort = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        actualPort = ntohs(v6.sin6_port);
    } else {
        return false;
    }
    return actualPort == port && ip == text;
}

bool isConnectionOf(int fd, const httplib::Request &request)
{
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode))
        return false;
    sockaddr_storage local = {};
    sockaddr_storage peer = {};
    socklen_t localSize = sizeof local;
    socklen_t peerSize = sizeof peer;
    // Listening sockets drop out here, because getpeername fails without a peer. Both ends are
    // compared since many connections can share the server's own address and port.
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
        getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
        return false;
    return sameAddress(local, request.local_addr, request.local_port) &&
           sameAddress(peer, request.remote_addr, request.remote_port);
}

int socketOf(const httplib::Request &request)
{
    if (request.remote_port <= 0 || request.local_port <= 0)
        return -1;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception &) {
            continue;
        }
        if (isConnectionOf(fd, request))
            return fd;
    }
    // Without an error the listing was complete, so finding no match is final and the numeric scan
    // is skipped.
    if (!error)
        return -1;
    // No /proc (not Linux): the descriptors a server of this size has open.
    for (int fd = 3; fd < 4096; ++fd) {
        if (isConnectionOf(fd, request))
            return fd;
    }
    return -1;
}
#endif

} // namespace

#ifdef _WIN32
CallerConnection::CallerConnection(const httplib::Request &) {}

bool CallerConnection::closed() const
{
    return false;
}
#else
CallerConnection::CallerConnection(const httplib::Request &request) : m_socket(socketOf(request)) {}

bool CallerConnection::closed() const
{
    // An unidentified socket counts as still open, so work isn't abandoned on a guess.
    if (m_socket < 0)
        return false;
    pollfd watched{m_socket, POLLIN, 0};
#ifdef POLLRDHUP
    // Reveals a client that closed its sending side while unread data is still queued, which the
    // peek below would miss.
    watched.events |= POLLRDHUP;
#endif
    if (poll(&watched, 1, 0) <= 0)
        return false;
    if (watched.revents & (POLLERR | POLLHUP | POLLNVAL))
        return true;
#ifdef POLLRDHUP
    if (watched.revents & POLLRDHUP)
        return true;
#endif
    char byte = 0;
    // Zero bytes means an orderly shutdown. Peeking leaves any pending data for the server to
    // read, and an error of -1 counts as open.
    return recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}
#endif
