#pragma once

namespace httplib {
struct Request;
}

// The connection a request came on, watched while its handler waits for something slow (the
// model): whether the caller closed it, as the program does when the user stops an operation.
// The library gives a handler no socket, so it is found among the process's sockets by the
// request's two addresses. Where it cannot be found (or on Windows), it never counts as closed.
class CallerConnection
{
public:
    explicit CallerConnection(const httplib::Request &request);

    // The caller closed (or reset) the connection. Data the caller sent after its request (a
    // pipelined one) leaves it open.
    bool closed() const;

private:
    int m_socket = -1;
};
