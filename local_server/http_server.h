#pragma once

#include "connection_lobby.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>

// The library's server, with its connections waiting for their requests in a lobby rather than
// on a worker (Linux): one worker per connection let 70 clients sending a byte every 5 s stall
// every other request for 20 s. A request's headers get `headerDeadline` after its first byte,
// an idle connection `idleDeadline`, the rest of a request `requestDeadline` once a worker
// reads it. Elsewhere the library's own per-connection workers serve, with its read timeout.
class HttpServer : public httplib::Server
{
public:
    struct Limits
    {
        int workers = 64;
        std::chrono::milliseconds idleDeadline{5000};
        std::chrono::milliseconds headerDeadline{10000};
        std::chrono::milliseconds requestDeadline{30000};
    };

    explicit HttpServer(Limits limits);
    ~HttpServer() override;

    // After listen_after_bind() returned: closes the waiting connections and waits for the
    // workers to finish the requests they hold.
    void finish();

private:
#ifdef __linux__
    bool process_and_close_socket(socket_t sock) override;
    void serve(int socket);

    std::unique_ptr<httplib::ThreadPool> m_workers;
    std::unique_ptr<ConnectionLobby> m_lobby;
    std::atomic<bool> m_finishing = false;
#endif
    Limits m_limits;
};
