#include "request_sender.h"

#include "core/errors.h"

#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QNetworkReply>
#include <QUrl>

#include <chrono>
#include <memory>

namespace {

struct ReplyDeleter
{
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// A reply without an HTTP status, or one whose connection broke, never reached the caller as
// an answer: that is a transport failure, whatever Qt's error code says about the content.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// Qt's text with the request's address reduced to scheme, host and path.
QString transportErrorText(const QNetworkReply &reply, const QUrl &url)
{
    QString text = reply.errorString();
    const QString safe =
        url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    for (const QUrl::FormattingOptions format : {QUrl::FormattingOptions(QUrl::FullyEncoded),
                                                 QUrl::FormattingOptions(QUrl::PrettyDecoded)}) {
        const QString full = url.toString(format);
        if (!full.isEmpty())
            text.replace(full, safe);
    }
    return text;
}

} // namespace

QCoro::Task<HttpAnswer> RequestSender::send(QNetworkRequest request, QByteArray method,
                                            std::optional<QByteArray> body)
{
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
    if (method == "GET")
        reply.reset(m_network.get(request));
    else if (method == "POST")
        reply.reset(m_network.post(request, body.value_or(QByteArray())));
    else
        reply.reset(m_network.sendCustomRequest(request, method, body.value_or(QByteArray())));
    co_await reply.get();
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        // An aborted reply finishes inside abort(), which still uses it afterwards; what the
        // caller does next may delete this sender and so the reply.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply->error()))
        throw NetworkError(transportErrorText(*reply, request.url()));
    co_return HttpAnswer{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}

void RequestSender::abort()
{
    // The manager is the parent of every reply it made; a finished one ignores the call.
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>())
        reply->abort();
}
