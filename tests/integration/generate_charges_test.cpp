// The local backend's generate function charges its callers: only signed-in users get through,
// one credit per answer taken in one statement, given back when the model fails, free operations
// counted and capped, a rate limit. Everything through HTTP, against a loopback model.
#include "support/fake_generative_endpoint.h"
#include "support/local_backend.h"
#include "support/recording_server.h"
#include "support/test_http.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

const QByteArray kChargedBody =
    R"({"contents":[{"parts":[{"text":"Make an app"}]}],"generationConfig":{"temperature":1.0}})";

struct ChargedModel
{
    RecordingServer server;
    std::unique_ptr<LocalBackend> backend;

    explicit ChargedModel(QList<QPair<QString, QString>> settings = {})
    {
        LocalBackend::Options options;
        options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("model-key"));
        options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"), server.baseUrl());
        for (const auto &[name, value] : settings)
            options.environment.insert(name, value);
        backend = std::make_unique<LocalBackend>(options);
        server.setFallback(FakeGenerativeEndpoint::answerResponse(QStringLiteral("done")));
    }

    // A new user with `credits`; its access token.
    QString user(qint64 credits, QString *userId = nullptr) const
    {
        static int counter = 0;
        const Json session = backend->createUser(
            QStringLiteral("payer%1@example.com").arg(++counter), QStringLiteral("password1"));
        const QString id = toQString(session["user"]["id"].get<std::string>());
        backend->setProfile(id, Json{{"credits", credits}});
        if (userId)
            *userId = id;
        return toQString(session["access_token"].get<std::string>());
    }

    TestHttpReply call(const QString &bearer, const QByteArray &operation = {}) const
    {
        TestHttpHeaders headers{{"Content-Type", "application/json"},
                                {"apikey", backend->anonKey().toLatin1()}};
        if (!bearer.isEmpty())
            headers.append({"Authorization", "Bearer " + bearer.toLatin1()});
        if (!operation.isEmpty())
            headers.append({"x-quelvo-operation", operation});
        return TestHttp::send("POST", backend->url(QStringLiteral("/functions/v1/generate")),
                              headers, kChargedBody);
    }
};

Json chargeRefusal(int status, const char *message)
{
    return Json{{"error", Json{{"code", status}, {"message", message}}}};
}

} // namespace

TEST(GenerateCharges, OnlySignedInUsersGetThroughAndNothingIsCharged)
{
    ChargedModel model;
    QString userId;
    model.user(3, &userId);
    struct Case
    {
        const char *title;
        QString bearer;
    };
    const Case cases[] = {
        {"no token", {}},
        {"the anonymous key", model.backend->anonKey()},
        {"a user's token with a broken signature",
         model.backend->signToken(
             Json{{"sub", userId.toStdString()}, {"role", "authenticated"}, {"exp", 4102444800}}) +
             QStringLiteral("x")},
        {"a user's expired token",
         model.backend->signToken(
             Json{{"sub", userId.toStdString()}, {"role", "authenticated"}, {"exp", 1700000000}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const TestHttpReply reply = model.call(c.bearer, "generate");
        EXPECT_EQ(reply.status, 401);
    }
    EXPECT_TRUE(model.server.requests().empty());
    EXPECT_EQ(model.backend->storedCredits(userId), 3);
    // The operator's service key, which could set any balance anyway, is not charged.
    EXPECT_EQ(model.call(model.backend->serviceKey(), "generate").status, 200);
    EXPECT_EQ(model.backend->storedCredits(userId), 3);
}

TEST(GenerateCharges, OneCreditPerAnswerGivenBackWhenTheModelFails)
{
    ChargedModel model({{QStringLiteral("QUELVO_MODEL_TIMEOUT"), QStringLiteral("1")}});
    struct Case
    {
        const char *title;
        qint64 credits;
        QByteArray operation;
        std::optional<CannedResponse> model; // what the model does; none: never asked
        int status;
        qint64 creditsAfter;
    };
    CannedResponse late = FakeGenerativeEndpoint::answerResponse(QStringLiteral("late"));
    late.delay = std::chrono::milliseconds(2500);
    const CannedResponse answer = FakeGenerativeEndpoint::answerResponse(QStringLiteral("done"));
    const Case cases[] = {
        {"generate", 3, "generate", answer, 200, 2},
        {"update", 3, "update", answer, 200, 2},
        {"no operation named: charged", 3, {}, answer, 200, 2},
        {"an unknown operation: charged", 3, "free please", answer, 200, 2},
        {"the last credit", 1, "generate", answer, 200, 0},
        {"no credit: refused before the model", 0, "generate", std::nullopt, 402, 0},
        {"a refusal the model gave is an answer", 3, "update",
         CannedResponse::json(400, chargeRefusal(400, "bad request")), 400, 2},
        {"the model fails: refunded", 3, "generate",
         CannedResponse::json(500, chargeRefusal(500, "internal")), 500, 3},
        {"the model is overloaded: refunded", 1, "update",
         CannedResponse::json(503, chargeRefusal(503, "overloaded")), 503, 1},
        {"the model drops the connection: refunded", 3, "generate", CannedResponse::dropped(), 502,
         3},
        {"the model does not answer in time: refunded", 3, "generate", late, 502, 3},
        {"solve is free", 0, "solve", answer, 200, 0},
        {"add backend is free", 0, "add-backend", answer, 200, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QString userId;
        const QString token = model.user(c.credits, &userId);
        model.server.clearRequests();
        model.server.clearQueue();
        if (c.model)
            model.server.enqueue(*c.model);
        const TestHttpReply reply = model.call(token, c.operation);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(model.backend->storedCredits(userId), c.creditsAfter);
        EXPECT_EQ(model.server.requests().size(), c.model ? 1u : 0u);
        if (c.status == 402) {
            EXPECT_EQ(reply.json(), chargeRefusal(402, "INSUFFICIENT_CREDITS"));
        }
    }
}

TEST(GenerateCharges, ConcurrentCallsNeverSpendMoreThanTheBalance)
{
    ChargedModel model;
    CannedResponse slow = FakeGenerativeEndpoint::answerResponse(QStringLiteral("done"));
    slow.delay = std::chrono::milliseconds(300);
    model.server.setFallback(slow);
    QString userId;
    const QString token = model.user(5, &userId);

    // A manager each: one manager keeps at most six connections to a host.
    std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
    std::vector<QNetworkReply *> replies;
    for (int i = 0; i < 10; ++i) {
        QNetworkRequest request(QUrl(model.backend->url(QStringLiteral("/functions/v1/generate"))));
        request.setRawHeader("Content-Type", "application/json");
        request.setRawHeader("apikey", model.backend->anonKey().toLatin1());
        request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
        request.setRawHeader("x-quelvo-operation", "generate");
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        replies.push_back(managers.back()->post(request, kChargedBody));
    }
    const bool finished = QTest::qWaitFor(
        [&] {
            return std::all_of(replies.begin(), replies.end(),
                               [](QNetworkReply *reply) { return reply->isFinished(); });
        },
        30000);
    ASSERT_TRUE(finished) << "the ten calls did not end within 30 s";
    int answered = 0;
    int refused = 0;
    for (QNetworkReply *reply : replies) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answered += status == 200;
        refused += status == 402;
    }
    EXPECT_EQ(answered, 5);
    EXPECT_EQ(refused, 5);
    EXPECT_EQ(model.backend->storedCredits(userId), 0);
    EXPECT_EQ(model.server.requests().size(), 5u);
}

TEST(GenerateCharges, FreeCallsAreCappedPerUserAndDay)
{
    ChargedModel model({{QStringLiteral("QUELVO_FREE_CALLS_PER_DAY"), QStringLiteral("2")}});
    QString userId;
    const QString token = model.user(1, &userId);
    const QString other = model.user(0);

    EXPECT_EQ(model.call(token, "solve").status, 200);
    EXPECT_EQ(model.call(token, "add-backend").status, 200);
    const TestHttpReply capped = model.call(token, "solve");
    EXPECT_EQ(capped.status, 429);
    EXPECT_EQ(capped.json()["error"]["message"],
              "The free requests of today are used up (2 a day)");
    // The cap is the user's own, and paid calls go on.
    EXPECT_EQ(model.call(other, "solve").status, 200);
    EXPECT_EQ(model.call(token, "generate").status, 200);
    EXPECT_EQ(model.backend->storedCredits(userId), 0);
    EXPECT_EQ(model.server.requests().size(), 4u);
}

TEST(GenerateCharges, PastTheRateLimitNothingIsChargedOrSent)
{
    ChargedModel model({{QStringLiteral("QUELVO_RATE_LIMIT_PER_MINUTE"), QStringLiteral("3")}});
    QString userId;
    const QString token = model.user(10, &userId);
    const QString other = model.user(10);

    for (const QByteArray operation : {"generate", "solve", "update"})
        EXPECT_EQ(model.call(token, operation).status, 200) << operation.constData();
    for (const QByteArray operation : {"generate", "solve"}) {
        const TestHttpReply limited = model.call(token, operation);
        EXPECT_EQ(limited.status, 429) << operation.constData();
        EXPECT_EQ(limited.json()["error"]["message"],
                  "Too many requests: at most 3 a minute; try again shortly");
    }
    EXPECT_EQ(model.call(other, "generate").status, 200);
    EXPECT_EQ(model.backend->storedCredits(userId), 8);
    EXPECT_EQ(model.server.requests().size(), 4u);
}

TEST(GenerateCharges, TheRowsTellWhereTheFunctionIsAndThatItCharges)
{
    ChargedModel model;
    const QString token = model.user(1);
    const TestHttpHeaders single{{"Accept", "application/vnd.pgrst.object+json"}};
    const auto value = [&](const char *name) {
        return model.backend
            ->get(QStringLiteral("/rest/v1/Important?select=value&name=eq.") + QLatin1String(name),
                  token, single)
            .json()
            .value("value", std::string());
    };
    EXPECT_EQ(value("apiUrl"),
              (model.backend->baseUrl() + QStringLiteral("/functions/v1/generate")).toStdString());
    EXPECT_EQ(value("creditsCharged"), "server");
    // Nor does the server keep a key that would open the function without a user.
    EXPECT_FALSE(QFileInfo::exists(model.backend->dataDir() + QStringLiteral("/function_key")));
}
