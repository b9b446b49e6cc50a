#include "qt_http_transport.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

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

QNetworkRequest qtRequest(const HttpRequest &request)
{
    QNetworkRequest qt(request.url);
    for (const auto &[name, value] : request.headers)
        qt.setRawHeader(name, value);
    qt.setTransferTimeout(int(request.transferTimeout.count()));
    qt.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    request.redirects == HttpRequest::Redirects::Answer
                        ? QNetworkRequest::ManualRedirectPolicy
                        : QNetworkRequest::NoLessSafeRedirectPolicy);
    return qt;
}

HttpResult resultOf(QNetworkReply &reply, const QUrl &url)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || isTransportFailure(reply.error()))
        return HttpTransportFailure{transportErrorText(reply, url)};
    return HttpAnswer{status.toInt(), reply.readAll(), reply.rawHeader("Content-Type")};
}

} // namespace

void QtHttpTransport::start(HttpRequest request, Completion done) noexcept
{
    const QNetworkRequest qt = qtRequest(request);
    const QByteArray body = request.body.value_or(QByteArray());
    QNetworkReply *reply = nullptr;
    if (request.method == "GET")
        reply = m_network.get(qt);
    else if (request.method == "POST")
        reply = m_network.post(qt, body);
    else
        reply = m_network.sendCustomRequest(qt, request.method, body);
    // Queued: an aborted reply finishes inside abort(), which still uses it afterwards, and what
    // the caller does next may delete this transport and so the reply.
    QObject::connect(
        reply, &QNetworkReply::finished, reply,
        [reply, url = request.url, done = std::move(done)] {
            HttpResult result = resultOf(*reply, url);
            reply->deleteLater();
            done(std::move(result));
        },
        Qt::QueuedConnection);
}

void QtHttpTransport::abort() noexcept
{
    // The manager is the parent of every reply it made; a finished one ignores the call.
    for (QNetworkReply *reply : m_network.findChildren<QNetworkReply *>())
        reply->abort();
}
