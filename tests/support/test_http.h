#pragma once

// A plain HTTP exchange for tests that check what travels on the wire: the request goes out
// exactly as given (no client-side headers of the program), and the whole answer comes back.

#include "core/json.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

struct TestHttpReply
{
    int status = 0; // 0 when no HTTP answer came (transport failure)
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString transportError; // empty when an answer came

    // The first header of that name (case-insensitive); empty when missing.
    QByteArray header(const QByteArray &name) const;
    // The body as JSON; a null value when it is not JSON.
    Json json() const;
};

using TestHttpHeaders = QList<QPair<QByteArray, QByteArray>>;

class TestHttp
{
public:
    // Sends one request and waits (running an event loop) for the whole answer, at most
    // timeoutMs. `url` is used as given, so percent-encoding is the caller's.
    static TestHttpReply send(const QByteArray &method, const QString &url,
                              const TestHttpHeaders &headers = {}, const QByteArray &body = {},
                              int timeoutMs = 30000);
};
