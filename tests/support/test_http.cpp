/*
 * Sends one HTTP request and turns its outcome into a plain struct, blocking in a nested event
 * loop until the reply finishes. The timer only aborts the reply, and an aborted reply finishes
 * too, so the loop has a single way out.
 */
#include "test_http.h"

#include <QBuffer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

QByteArray TestHttpReply::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

Json TestHttpReply::json() const
{
    return parseJson(body).value_or(Json());
}

TestHttpReply TestHttp::send(const QByteArray &method, const QString &url,
                             const TestHttpHeaders &headers, const QByteArray &body, int timeoutMs)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // A redirect comes back as the answer itself, with its own status and Location header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QBuffer payload;
    payload.setData(body);
    payload.open(QIODevice::ReadOnly);
    QNetworkReply *reply = manager.sendCustomRequest(request, method, &payload);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished emits no second signal, so entering the loop would never
    // end.
    if (!reply->isFinished())
        loop.exec();

    TestHttpReply result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error such as 404 has a status and counts as an answer; only a missing status means
    // transport failure.
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = reply->readAll();
        result.headers = reply->rawHeaderPairs();
    } else {
        result.transportError = reply->errorString();
    }
    delete reply;
    return result;
}
