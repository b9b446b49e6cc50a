// Slow and idle clients against the local backend: they hold a connection each, never a worker, so
// a normal request is answered at once; a request whose headers do not arrive in 10 s is closed.
#include "support/local_backend.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

Sockets connectMany(const LocalBackend &backend, int count)
{
    Sockets sockets;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QStringLiteral("127.0.0.1"), quint16(backend.port()));
        sockets.push_back(std::move(socket));
    }
    for (const auto &socket : sockets)
        EXPECT_TRUE(socket->waitForConnected(10000)) << socket->errorString().toStdString();
    return sockets;
}

void sendEach(const Sockets &sockets, const QByteArray &bytes)
{
    for (const auto &socket : sockets) {
        socket->write(bytes);
        socket->flush();
    }
}

qsizetype closedCount(const Sockets &sockets)
{
    return std::count_if(sockets.begin(), sockets.end(), [](const auto &socket) {
        return socket->state() == QAbstractSocket::UnconnectedState;
    });
}

TEST(QuelvoBackendSlowClients, ANormalRequestIsAnsweredWhile70SlowAnd500IdleConnectionsWait)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "connections wait outside the workers on Linux only";
#endif
    LocalBackend backend;
    // Slow: a request line begun and then a byte every 5 s; idle: nothing sent at all.
    const Sockets slow = connectMany(backend, 70);
    sendEach(slow, "GET /rest/v1/Important HTTP/1.1\r\nHost: x\r\n");
    const Sockets idle = connectMany(backend, 500);
    QTest::qWait(200);

    const QString path = QStringLiteral("/rest/v1/Important?select=name");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QElapsedTimer clock;
        clock.start();
        const TestHttpReply reply = backend.get(path);
        EXPECT_EQ(reply.status, 200) << reply.transportError.toStdString();
        // Before, the idle connections alone held every worker for 5 s each in turn (about 40 s).
        EXPECT_LT(clock.elapsed(), 3000);
        sendEach(slow, "X");
        QTest::qWait(1500);
    }

    // Headers still incomplete 10 s after their first byte: closed, whatever still trickles in.
    QElapsedTimer sinceFirstByte;
    sinceFirstByte.start();
    EXPECT_EQ(closedCount(slow), 0);
    while (closedCount(slow) < qsizetype(slow.size()) && sinceFirstByte.elapsed() < 20000) {
        sendEach(slow, "X");
        QTest::qWait(500);
    }
    EXPECT_EQ(closedCount(slow), qsizetype(slow.size()));
    EXPECT_TRUE(backend.isRunning());
    EXPECT_EQ(backend.get(path).status, 200);
}

} // namespace
