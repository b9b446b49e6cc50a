#pragma once

#include "core/http_transport.h"

#include <QNetworkAccessManager>

// The transport over Qt Network. Nothing it does throws: in network.so it runs behind a boundary
// that exceptions must not cross, so every failure comes back as the request's result.
class QtHttpTransport : public HttpTransport
{
public:
    void start(HttpRequest request, Completion done) noexcept override;
    void abort() noexcept override;

private:
    QNetworkAccessManager m_network;
};
