/*
 * Serves HTTP over loopback from the test's own event loop, recording requests and answering them
 * with prepared responses. Bytes from each connection gather in m_buffers until processBuffer can
 * cut a whole request out of them; it then stores the request, asks responseFor for the answer,
 * emits requestReceived and writes the answer at once or after its delay. An entry in m_buffers
 * lasts as long as its connection, and the parser relies on that to notice a connection that
 * closed under it. Nothing is received or answered unless the event loop turns.
 */
#include "recording_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QString decodeComponent(const QByteArray &text)
{
    return QUrl::fromPercentEncoding(text);
}

} // namespace

std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

QList<std::pair<QString, QString>> RecordedRequest::queryItems() const
{
    QList<std::pair<QString, QString>> items;
    if (query.isEmpty())
        return items;
    // Splitting comes before decoding, so an encoded '&' or '=' stays inside its value: "a=%26b"
    // gives a with "&b". Only the first '=' of a part separates, so "b=1=2" gives b with "1=2". A
    // part without '=' gets a null string as its value, while "a=" gets an empty one.
    for (const QByteArray &part : query.split('&')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0)
            items.append({decodeComponent(part), QString()});
        else
            items.append(
                {decodeComponent(part.left(equals)), decodeComponent(part.mid(equals + 1))});
    }
    return items;
}

std::optional<QString> RecordedRequest::queryValue(const QString &name) const
{
    for (const auto &[key, value] : queryItems())
        if (key == name)
            return value;
    return std::nullopt;
}

Json RecordedRequest::jsonBody() const
{
    return parseJson(body).value_or(Json(Json::value_t::discarded));
}

CannedResponse CannedResponse::json(int status, const QByteArray &body)
{
    return text(status, body, "application/json");
}

CannedResponse CannedResponse::json(int status, const Json &body)
{
    return json(status, compactJson(body));
}

CannedResponse CannedResponse::signedIn()
{
    // The expiry counts from this call, not from the sending: a response that waits ten minutes in
    // the queue has 50 minutes left when it goes out.
    return json(200, Json{{"access_token", "access"},
                          {"expires_at", QDateTime::currentSecsSinceEpoch() + 3600},
                          {"refresh_token", "r"},
                          {"user", {{"id", "user-1"}}}});
}

CannedResponse CannedResponse::dropped()
{
    CannedResponse response;
    response.dropConnection = true;
    return response;
}

CannedResponse CannedResponse::text(int status, const QByteArray &body,
                                    const QByteArray &contentType)
{
    CannedResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

RecordingServer::RecordingServer(QObject *parent) : QObject(parent)
{
    // The explicit QByteArray selects the overload that sends the text as it stands. A Json value
    // built from the same characters would be a JSON string and go out in quotes.
    m_fallback = CannedResponse::json(404, QByteArray("{}"));
    connect(&m_server, &QTcpServer::newConnection, this, &RecordingServer::onNewConnection);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        ADD_FAILURE() << "recording server cannot listen: " << m_server.errorString().toStdString();
}

RecordingServer::~RecordingServer()
{
    // Stops new connections first, then cuts each socket's signals before aborting it. The
    // handlers use m_buffers, which is destroyed before m_server, the parent of the sockets, so no
    // socket may still be connected to them by then.
    m_server.close();
    for (QTcpSocket *socket : m_buffers.keys()) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

quint16 RecordingServer::port() const
{
    return m_server.serverPort();
}

QString RecordingServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void RecordingServer::enqueue(CannedResponse response)
{
    m_queue.push_back(std::move(response));
}

void RecordingServer::setFallback(CannedResponse response)
{
    m_fallback = std::move(response);
}

void RecordingServer::setHandler(std::function<CannedResponse(const RecordedRequest &)> handler)
{
    m_handler = std::move(handler);
}

void RecordingServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so this takes them until none is left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_buffers[socket] += socket->readAll();
            processBuffer(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            // Deleted later because the socket itself is emitting this signal.
            socket->deleteLater();
        });
    }
}

CannedResponse RecordingServer::responseFor(const RecordedRequest &request)
{
    // A handler leaves queued responses untouched; they are used again once an empty handler is
    // set.
    if (m_handler)
        return m_handler(request);
    if (!m_queue.empty()) {
        CannedResponse response = std::move(m_queue.front());
        m_queue.pop_front();
        return response;
    }
    return m_fallback;
}

// Takes every complete request out of the connection's buffer (keep-alive sends several).
void RecordingServer::processBuffer(QTcpSocket *socket)
{
    for (;;) {
        // Answering may close the connection, which drops its buffer.
        const auto entry = m_buffers.find(socket);
        if (entry == m_buffers.end())
            return;
        QByteArray &buffer = *entry;
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        // The head is incomplete: its bytes stay in the buffer and are looked at again when more
        // arrive.
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() < 3) {
            ADD_FAILURE() << "malformed request line: " << lines.first().toStdString();
            // Aborting emits disconnected, which removes the buffer that the reference above
            // points to, so nothing may use it afterwards.
            socket->abort();
            return;
        }
        request.method = requestLine.at(0);
        request.target = requestLine.at(1);
        const qsizetype question = request.target.indexOf('?');
        // Kept apart from the query text because "/a?" and "/a" both have an empty query, yet only
        // the first was sent with a '?'.
        request.hasQuery = question >= 0;
        request.path = request.hasQuery ? request.target.left(question) : request.target;
        request.query = request.hasQuery ? request.target.mid(question + 1) : QByteArray();
        qsizetype contentLength = 0;
        // HTTP/1.0 closes after the answer by default, HTTP/1.1 only when a Connection header asks
        // for it.
        bool closeAfter = requestLine.at(2) == "HTTP/1.0";
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon);
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
            if (name.compare("Connection", Qt::CaseInsensitive) == 0 &&
                value.compare("close", Qt::CaseInsensitive) == 0)
                closeAfter = true;
        }
        // Skips the four bytes of the blank line's "\r\n\r\n". With the head ending at 40 and a
        // Content-Length of 10, the body starts at 44 and the request is complete at 54 bytes.
        // Until then nothing is recorded, and the head is parsed afresh on the next read.
        const qsizetype bodyStart = headEnd + 4;
        if (buffer.size() < bodyStart + contentLength)
            return; // the body is still coming
        request.body = buffer.mid(bodyStart, contentLength);
        // Removes just this request before answering, so bytes of a following one are left for the
        // next turn of the loop.
        buffer.remove(0, bodyStart + contentLength);

        // Recorded before the answer is chosen, so a handler already finds the request in
        // requests(). The signal comes after the choice but before any byte is written: a response
        // that a slot enqueues serves the next request, not this one.
        m_requests.push_back(request);
        const CannedResponse response = responseFor(m_requests.back());
        Q_EMIT requestReceived(int(m_requests.size()) - 1);

        // Becomes null when the socket is deleted, which can happen before a delayed answer is
        // due.
        QPointer<QTcpSocket> target(socket);
        auto answer = [target, response, closeAfter] {
            if (!target)
                return;
            if (response.dropConnection) {
                target->abort();
                return;
            }
            QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                               reasonPhrase(response.status) + "\r\n";
            for (const auto &[name, value] : response.headers)
                bytes += name + ": " + value + "\r\n";
            // Taken from the body's real size, so the client knows where the answer ends on a
            // connection that stays open.
            bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
            if (closeAfter)
                bytes += "Connection: close\r\n";
            bytes += "\r\n" + response.body;
            target->write(bytes);
            // Closes only after the pending bytes are written, unlike abort, which would discard
            // them.
            if (closeAfter)
                target->disconnectFromHost();
        };
        // With the socket as context, the timer's call is dropped when the socket is deleted
        // first.
        if (response.delay.count() > 0)
            QTimer::singleShot(response.delay, socket, answer);
        else
            answer();
    }
}
