#pragma once

// A loopback HTTP/1.1 server for tests: it records every request byte for byte (method, target,
// headers in their order, body) and answers each with a canned response, optionally late or not
// at all. Good for checking the exact wire form of what a client sends, and for faults a real
// server will not produce on demand.

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path and query exactly as sent
    QByteArray path;   // the target before '?'
    QByteArray query;  // the target after '?', still percent-encoded; empty when there is none
    bool hasQuery = false;
    QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent, names as sent
    QByteArray body;

    // Header names compare case-insensitively; no value when the header was not sent.
    std::optional<QByteArray> header(const QByteArray &name) const;
    // The query split at '&' and '=', then percent-decoded ('+' stays '+'), in the order sent.
    QList<std::pair<QString, QString>> queryItems() const;
    // The value of the first query item with that name.
    std::optional<QString> queryValue(const QString &name) const;
    // The body parsed as JSON; a discarded value when it is not JSON.
    Json jsonBody() const;
};

struct CannedResponse
{
    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0}; // answer this much later
    bool dropConnection = false;        // close the connection instead of answering

    // A connection closed without an answer. Qt sends an idempotent request again on a fresh
    // connection when a kept-alive one closes, so enqueue it for every attempt.
    static CannedResponse dropped();
    static CannedResponse json(int status, const QByteArray &body);
    static CannedResponse json(int status, const Json &body);
    static CannedResponse text(int status, const QByteArray &body,
                               const QByteArray &contentType = "text/plain");
    // A token answer signing in user "user-1" for an hour (access token "access").
    static CannedResponse signedIn();
};

class RecordingServer : public QObject
{
    Q_OBJECT
public:
    // Listens on 127.0.0.1 on a free port at once.
    explicit RecordingServer(QObject *parent = nullptr);
    ~RecordingServer() override;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"

    // Responses for the coming requests, used in order of arrival.
    void enqueue(CannedResponse response);
    void clearQueue() { m_queue.clear(); }
    // The answer once the queue is empty (initially 404 with an empty JSON object).
    void setFallback(CannedResponse response);
    // Decides every answer itself; the queue and the fallback are then unused.
    void setHandler(std::function<CannedResponse(const RecordedRequest &)> handler);

    const std::vector<RecordedRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(int index);

private:
    void onNewConnection();
    void processBuffer(QTcpSocket *socket);
    CannedResponse responseFor(const RecordedRequest &request);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::vector<RecordedRequest> m_requests;
    std::deque<CannedResponse> m_queue;
    CannedResponse m_fallback;
    std::function<CannedResponse(const RecordedRequest &)> m_handler;
};
