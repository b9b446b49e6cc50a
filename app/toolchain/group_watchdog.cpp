#include "group_watchdog.h"

#ifndef Q_OS_WIN
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace GroupWatchdog {

#ifndef Q_OS_WIN
namespace {

struct Message
{
    std::int32_t watch; // 1 to watch, 0 to forget
    std::int32_t group;
};

// More groups than any workspace runs at once; past it the leader's death signal is all.
constexpr int maxGroups = 1024;

// Runs in the fork of a process with threads: system calls only, no allocation, no locks.
[[noreturn]] void serve(int socket)
{
    setsid();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    for (const int number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT, SIGPIPE})
        sigaction(number, &ignore, nullptr);
        // Nothing of the parent's stays open here: a pipe a reader waits on to close, say.
#ifdef Q_OS_LINUX
    if (socket > 0)
        close_range(0, unsigned(socket) - 1, 0);
    close_range(unsigned(socket) + 1, ~0U, 0);
#else
    for (int fd = 0; fd < 4096; ++fd) {
        if (fd != socket)
            close(fd);
    }
#endif

    std::int32_t groups[maxGroups];
    int count = 0;
    for (;;) {
        Message message;
        const ssize_t received = recv(socket, &message, sizeof message, 0);
        if (received < 0 && errno == EINTR)
            continue;
        if (received != ssize_t(sizeof message))
            break;
        int i = 0;
        while (i < count && groups[i] != message.group)
            ++i;
        if (message.watch && i == count && count < maxGroups)
            groups[count++] = message.group;
        else if (!message.watch && i < count)
            groups[i] = groups[--count];
    }
    for (int i = 0; i < count; ++i)
        kill(-pid_t(groups[i]), SIGKILL);
    _exit(0);
}

// This process's end of the socket; -1 when the watchdog could not be started.
int watchdogSocket()
{
    static const int socket = [] {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0)
            return -1;
        const pid_t pid = fork();
        if (pid == 0)
            serve(ends[1]);
        close(ends[1]);
        if (pid < 0) {
            close(ends[0]);
            return -1;
        }
        return ends[0];
    }();
    return socket;
}

void send(std::int32_t watch, qint64 groupId)
{
    const int socket = watchdogSocket();
    if (socket < 0 || groupId <= 0)
        return;
    const Message message{watch, std::int32_t(groupId)};
    // MSG_NOSIGNAL: a watchdog killed by hand is no reason for SIGPIPE here.
    while (::send(socket, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

} // namespace

void watch(qint64 groupId)
{
    send(1, groupId);
}

void forget(qint64 groupId)
{
    send(0, groupId);
}
#else
void watch(qint64) {}
void forget(qint64) {}
#endif

} // namespace GroupWatchdog
