// The one request sender of the backend and generative clients: an answer of any status comes
// back as it is; no answer, or one that is not HTTP, is a transport failure.

#include "backend/request_sender.h"
#include "core/errors.h"
#include "support/recording_server.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

// Answers every connection with the same bytes once the request's headers are in, then closes.
class RawServer : public QTcpServer
{
public:
    explicit RawServer(QByteArray answer) : m_answer(std::move(answer))
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    if (!m_received.contains("\r\n\r\n"))
                        return;
                    m_received.clear();
                    socket->write(m_answer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString &pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()) + pathAndQuery;
    }

private:
    QByteArray m_answer;
    QByteArray m_received;
};

// The failure's text, or a note that the send did not fail as a transport failure.
QString transportFailure(const QString &url)
{
    RequestSender sender;
    try {
        const HttpAnswer answer = await(sender.send(QNetworkRequest(QUrl(url)), "GET"));
        return QStringLiteral("answered with status %1").arg(answer.status);
    } catch (const NetworkError &error) {
        return QStringLiteral("NetworkError: ") + error.toString();
    } catch (const std::exception &error) {
        return QStringLiteral("other failure: ") + errorString(error);
    }
}

TEST(RequestSender, AnswersOfAnyStatusComeBackAsTheyAre)
{
    RecordingServer server;
    server.enqueue(CannedResponse::text(418, "short and stout", "text/plain; charset=utf-8"));
    QNetworkRequest request(QUrl(server.baseUrl() + "/teapot"));
    request.setRawHeader("Content-Type", "application/json");
    RequestSender sender;
    const HttpAnswer answer = await(sender.send(request, "POST", "{}"));
    EXPECT_EQ(answer.status, 418);
    EXPECT_EQ(answer.body, "short and stout");
    EXPECT_EQ(answer.contentType, "text/plain; charset=utf-8");
}

TEST(RequestSender, AnAnswerThatIsNotHttpOrBreaksOffIsNoAnswer)
{
    const struct Case
    {
        const char *name;
        QByteArray answer;
    } cases[] = {
        {"another protocol", "SSH-2.0-OpenSSH_9.2\r\n"},
        // A status came, then the connection broke: what came is no answer either. (A chunked
        // body cut short is not here: Qt 6.4 finishes some of those without an error.)
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.answer);
        const QString failure = transportFailure(server.url("/rest/v1/Important?key=secret-key"));
        EXPECT_TRUE(failure.startsWith(QStringLiteral("NetworkError: "))) << failure.toStdString();
        // The query may carry a key: never part of the message.
        EXPECT_FALSE(failure.contains(QStringLiteral("secret-key"))) << failure.toStdString();
    }
}

// Sends one request and, once it has ended either way, deletes the sender, as a caller does
// whose frame held it; the failure's text goes to `failure`.
QCoro::Task<> sendThenDelete(std::unique_ptr<RequestSender> sender, QUrl url, QString *failure)
{
    try {
        co_await sender->send(QNetworkRequest(url), "POST", QByteArray("{}"));
    } catch (const NetworkError &error) {
        *failure = error.toString();
    }
    sender.reset();
}

TEST(RequestSender, AnAbortedSendEndsOnlyOnceAbortHasReturned)
{
    RecordingServer server;
    CannedResponse late = CannedResponse::text(200, "late");
    late.delay = std::chrono::seconds(20);
    server.enqueue(late);
    auto owned = std::make_unique<RequestSender>();
    RequestSender *sender = owned.get();
    QString failure;
    QCoro::Task<> task =
        sendThenDelete(std::move(owned), QUrl(server.baseUrl() + "/slow"), &failure);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));

    // Qt's abort() finishes the reply within the call and uses it afterwards: the sender that
    // owns it must still be there then.
    sender->abort();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    QElapsedTimer clock;
    clock.start();
    await(std::move(task));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(failure, QStringLiteral("Operation canceled"));
}

} // namespace
