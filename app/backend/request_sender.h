#pragma once

#include "core/http_transport.h"

#include <QCoroTask>

#include <memory>

// The one way requests leave the program: the backend client, the generative client and the
// images of the screens send through it, so that all tell "no answer" from "an answer that says
// no" alike.
class RequestSender
{
public:
    explicit RequestSender(std::unique_ptr<HttpTransport> transport = makeHttpTransport());

    // Raises NetworkError when no HTTP answer arrived: no connection, a connection that broke,
    // or one that did not speak HTTP. The error's text never holds the request's query or user
    // information, which may carry a key. A transport that cannot send at all raises its own
    // failure.
    QCoro::Task<HttpAnswer> send(HttpRequest request);
    // Ends every request of this sender still in flight: their send raises NetworkError once
    // the event loop has turned, never inside this call.
    void abort();

private:
    std::unique_ptr<HttpTransport> m_transport;
};
