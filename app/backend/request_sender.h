#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <optional>

// An HTTP answer as it came, whatever its status.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// The one way requests leave the program: the backend client and the generative client send
// through it, so that both tell "no answer" from "an answer that says no" alike.
class RequestSender
{
public:
    // Raises NetworkError when no HTTP answer arrived: no connection, a connection that broke,
    // or one that did not speak HTTP. The error's text never holds the request's query or user
    // information, which may carry a key.
    QCoro::Task<HttpAnswer> send(QNetworkRequest request, QByteArray method,
                                 std::optional<QByteArray> body = std::nullopt);
    // Ends every request of this sender still in flight: their send raises NetworkError once
    // the event loop has turned, never inside this call.
    void abort();

private:
    QNetworkAccessManager m_network;
};
