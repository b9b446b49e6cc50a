// The one request sender of the backend and generative clients: an answer of any status comes
// back as it is; no answer, or one that is not HTTP, is a transport failure. Each case runs on the
// transport the tests link and on the one of build/data/network.so, which the program loads.

#include "backend/request_sender.h"
#include "core/errors.h"
#include "network/network_module.h"
#include "support/build_dir.h"
#include "support/recording_server.h"
#include "support/task_helpers.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>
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

struct Transport
{
    const char *name;
    std::function<std::unique_ptr<HttpTransport>()> make;
};

QString networkModulePath()
{
    return buildDir() + QStringLiteral("/data/network.so");
}

const Transport transports[] = {
    {"linked", [] { return makeHttpTransport(); }},
    {"module", [] { return NetworkModule::load(networkModulePath()).makeTransport(); }},
};

class RequestSending : public ::testing::TestWithParam<Transport>
{
protected:
    std::unique_ptr<RequestSender> sender()
    {
        return std::make_unique<RequestSender>(GetParam().make());
    }

    // The failure's text, or a note that the send did not fail as a transport failure.
    QString transportFailure(HttpRequest request)
    {
        try {
            const HttpAnswer answer = await(sender()->send(std::move(request)));
            return QStringLiteral("answered with status %1").arg(answer.status);
        } catch (const NetworkError &error) {
            return QStringLiteral("NetworkError: ") + error.toString();
        } catch (const std::exception &error) {
            return QStringLiteral("other failure: ") + errorString(error);
        }
    }
};

TEST_P(RequestSending, AnswersOfAnyStatusComeBackAsTheyAre)
{
    RecordingServer server;
    server.enqueue(CannedResponse::text(418, "short and stout", "text/plain; charset=utf-8"));
    HttpRequest request{QUrl(server.baseUrl() + "/teapot?brew=1"), "PATCH", QByteArray("{}")};
    // A later header of a name replaces the earlier one.
    request.headers = {{"Content-Type", "application/json"}, {"X-Pot", "first"}, {"x-pot", "last"}};
    const HttpAnswer answer = await(sender()->send(request));
    EXPECT_EQ(answer.status, 418);
    EXPECT_EQ(answer.body, "short and stout");
    EXPECT_EQ(answer.contentType, "text/plain; charset=utf-8");

    ASSERT_EQ(server.requests().size(), 1u);
    const RecordedRequest &sent = server.requests().front();
    EXPECT_EQ(sent.method, "PATCH");
    EXPECT_EQ(sent.target, "/teapot?brew=1");
    EXPECT_EQ(sent.body, "{}");
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
    int pots = 0;
    for (const auto &[name, value] : sent.headers) {
        if (name.compare("x-pot", Qt::CaseInsensitive) == 0) {
            ++pots;
            EXPECT_EQ(value, "last");
        }
    }
    EXPECT_EQ(pots, 1);
}

TEST_P(RequestSending, AnAnswerThatIsNotHttpOrBreaksOffIsNoAnswer)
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
        const QString failure =
            transportFailure({QUrl(server.url("/rest/v1/Important?key=secret-key"))});
        EXPECT_TRUE(failure.startsWith(QStringLiteral("NetworkError: "))) << failure.toStdString();
        // The query may carry a key: never part of the message.
        EXPECT_FALSE(failure.contains(QStringLiteral("secret-key"))) << failure.toStdString();
    }
}

// What the request asks of the transfer: whether a redirect is followed, and how long it may stall.
TEST_P(RequestSending, RedirectsAndTheTimeOutAreTheRequests)
{
    const struct Case
    {
        HttpRequest::Redirects redirects;
        int status;
        QByteArray body;
    } cases[] = {
        {HttpRequest::Redirects::FollowNoLessSafe, 200, "moved here"},
        {HttpRequest::Redirects::Answer, 302, "see elsewhere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        RecordingServer server;
        // By path: Qt may send a request again on a fresh connection.
        server.setHandler([&server](const RecordedRequest &request) {
            if (request.path == "/elsewhere")
                return CannedResponse::text(200, "moved here");
            CannedResponse moved = CannedResponse::text(302, "see elsewhere");
            moved.headers.append({"Location", (server.baseUrl() + "/elsewhere").toUtf8()});
            return moved;
        });
        HttpRequest request{QUrl(server.baseUrl() + "/here")};
        request.redirects = c.redirects;
        const HttpAnswer answer = await(sender()->send(request));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }

    // No byte within the request's time-out: no answer.
    RecordingServer server;
    CannedResponse late = CannedResponse::text(200, "late");
    late.delay = std::chrono::seconds(20);
    server.enqueue(late);
    HttpRequest request{QUrl(server.baseUrl() + "/slow")};
    request.transferTimeout = std::chrono::milliseconds(300);
    QElapsedTimer clock;
    clock.start();
    const QString failure = transportFailure(request);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("NetworkError: "))) << failure.toStdString();
    EXPECT_LT(clock.elapsed(), 5000);
}

// Sends one request and, once it has ended either way, deletes the sender, as a caller does
// whose frame held it; the failure's text goes to `failure`.
QCoro::Task<> sendThenDelete(std::unique_ptr<RequestSender> sender, QUrl url, QString *failure)
{
    HttpRequest request{url, "POST", QByteArray("{}")};
    try {
        co_await sender->send(std::move(request));
    } catch (const NetworkError &error) {
        *failure = error.toString();
    }
    sender.reset();
}

TEST_P(RequestSending, AnAbortedSendEndsOnlyOnceAbortHasReturned)
{
    RecordingServer server;
    CannedResponse late = CannedResponse::text(200, "late");
    late.delay = std::chrono::seconds(20);
    server.enqueue(late);
    std::unique_ptr<RequestSender> owned = this->sender();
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

INSTANTIATE_TEST_SUITE_P(Transports, RequestSending, ::testing::ValuesIn(transports),
                         [](const ::testing::TestParamInfo<Transport> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
