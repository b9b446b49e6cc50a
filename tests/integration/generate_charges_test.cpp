// The local backend's generate function charges its callers: only signed-in users get through,
// one credit per answer taken in one statement, given back unless the model answered with text
// and the caller was still there, free operations only with paid ones and capped, only the
// program's request forwarded, a rate limit. Everything through HTTP, against a loopback model.
#include "support/fake_generative_endpoint.h"
#include "support/local_backend.h"
#include "support/recording_server.h"
#include "support/test_http.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Default body of call(), also posted by the tests that open their own connections. It must keep
// the shape the function accepts, one content with one part and a temperature, or nearly every
// test here would get a 400. The cut-short test sends its first 30 bytes, so it must also stay
// longer than that.
const QByteArray kChargedBody =
    R"({"contents":[{"parts":[{"text":"Make an app"}]}],"generationConfig":{"temperature":1.0}})";

// One backend wired to a recording server that stands in for the model. Each test builds its own,
// so balances, request logs and clock moves do not leak from one test to another.
struct ChargedModel
{
    // Declared before the backend because members are destroyed in reverse order: the backend goes
    // first, while the address it was given is still served.
    RecordingServer server;
    // A pointer, since the backend can only be built in the constructor's body, once the options
    // hold the server's address.
    std::unique_ptr<LocalBackend> backend;

    explicit ChargedModel(QList<QPair<QString, QString>> settings = {})
    {
        LocalBackend::Options options;
        options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("model-key"));
        options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"), server.baseUrl());
        // A test's own settings join the environment before the backend is built from it.
        for (const auto &[name, value] : settings)
            options.environment.insert(name, value);
        backend = std::make_unique<LocalBackend>(options);
        // Answers the calls for which a test has queued nothing, so a plain call succeeds with the
        // text "done".
        server.setFallback(FakeGenerativeEndpoint::answerResponse(QStringLiteral("done")));
    }

    // A new user with `credits`; its access token.
    QString user(qint64 credits, QString *userId = nullptr, QString *email = nullptr) const
    {
        static int counter = 0;
        const QString address = QStringLiteral("payer%1@example.com").arg(++counter);
        if (email)
            *email = address;
        // Creating the user already yields a session, so no separate sign-in is needed. The
        // balance is written afterwards, which keeps the tests independent of what a new account
        // starts with.
        const Json session = backend->createUser(address, QStringLiteral("password1"));
        const QString id = toQString(session["user"]["id"].get<std::string>());
        backend->setProfile(id, Json{{"credits", credits}});
        if (userId)
            *userId = id;
        return toQString(session["access_token"].get<std::string>());
    }

    // Sends one call and returns its reply. An empty bearer or operation leaves the header out
    // altogether instead of sending it blank, which lets the tests tell a missing header from an
    // odd value.
    TestHttpReply call(const QString &bearer, const QByteArray &operation = {},
                       const QByteArray &body = kChargedBody) const
    {
        TestHttpHeaders headers{{"Content-Type", "application/json"},
                                {"apikey", backend->anonKey().toLatin1()}};
        if (!bearer.isEmpty())
            headers.append({"Authorization", "Bearer " + bearer.toLatin1()});
        if (!operation.isEmpty())
            headers.append({"x-quelvo-operation", operation});
        return TestHttp::send("POST", backend->url(QStringLiteral("/functions/v1/generate")),
                              headers, body);
    }
};

// Builds a body such as {"error":{"code":402,"message":"INSUFFICIENT_CREDITS"}}. It serves both as
// the function's expected refusal and as the error the fake model replies with. Tests compare the
// whole JSON, so an additional member would fail them.
Json chargeRefusal(int status, const char *message)
{
    return Json{{"error", Json{{"code", status}, {"message", message}}}};
}

// Compared whole, because the status alone does not tell this refusal apart: the daily cap, the
// rate limit and a quota error from the model are 429 as well.
const Json kFreeCallsUsedUp{
    {"error",
     Json{{"code", 429},
          {"status", "FREE_CALLS_USED_UP"},
          {"message", "The free repairs that come with your paid changes are used up; an update "
                      "costs one credit"}}}};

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
    // The last two tokens name a real user, so an unknown user cannot be the reason for the
    // refusal. "exp" counts seconds since 1970: 4102444800 is the start of 2100, which leaves the
    // appended "x" as the only fault of the third token, while 1700000000 lies in November 2023,
    // so the fourth is properly signed but too old.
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
    // Checked once after the loop: no case may have reached the model, so the refusal comes before
    // forwarding.
    EXPECT_TRUE(model.server.requests().empty());
    EXPECT_EQ(model.backend->storedCredits(userId), 3);
    // The operator's service key, which could set any balance anyway, is not charged.
    EXPECT_EQ(model.call(model.backend->serviceKey(), "generate").status, 200);
    EXPECT_EQ(model.backend->storedCredits(userId), 3);
}

TEST(GenerateCharges, OneCreditPerAnswerWithTextGivenBackWhenTheModelFails)
{
    // With the timeout at 1, the answer delayed by 2500 ms below comes too late, and the case ends
    // without a long wait.
    ChargedModel model({{QStringLiteral("QUELVO_MODEL_TIMEOUT"), QStringLiteral("1")}});
    struct Case
    {
        const char *title;
        qint64 credits;
        QByteArray operation;
        std::optional<CannedResponse> model; // what the model does; none: never asked
        int status;
        // Equal to `credits` when the call cost nothing in the end; one less when the charge
        // stood.
        qint64 creditsAfter;
    };
    CannedResponse late = FakeGenerativeEndpoint::answerResponse(QStringLiteral("late"));
    late.delay = std::chrono::milliseconds(2500);
    const CannedResponse answer = FakeGenerativeEndpoint::answerResponse(QStringLiteral("done"));
    // An error reply from the model with the given status. The rows expect the caller to see that
    // same status, for example 503 for 503, whereas a dropped connection or a timeout has no
    // status to pass on and becomes 502.
    const auto failure = [](int status) {
        return CannedResponse::json(status, chargeRefusal(status, "from the model"));
    };
    // Only an answer with text costs a credit. The two rows without text still return 200 to the
    // caller, yet the balance stays at 3. A missing or unknown operation is charged like a paid
    // one, so a caller cannot get a free call by inventing a name.
    const Case cases[] = {
        {"generate", 3, "generate", answer, 200, 2},
        {"update", 3, "update", answer, 200, 2},
        {"no operation named: charged", 3, {}, answer, 200, 2},
        {"an unknown operation: charged", 3, "free please", answer, 200, 2},
        {"the last credit", 1, "generate", answer, 200, 0},
        {"no credit: refused before the model", 0, "generate", std::nullopt, 402, 0},
        {"an answer without text", 3, "update",
         CannedResponse::json(200, QByteArray(R"({"candidates":[{"finishReason":"SAFETY"}]})")),
         200, 3},
        {"an empty text", 3, "update",
         CannedResponse::json(
             200, QByteArray(R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})")),
         200, 3},
        {"the model refused the request", 3, "update", failure(400), 400, 3},
        {"a bad key", 3, "update", failure(401), 401, 3},
        {"a key without access", 3, "generate", failure(403), 403, 3},
        {"no such model", 3, "generate", failure(404), 404, 3},
        {"the operator's quota", 3, "generate", failure(429), 429, 3},
        {"the model fails", 3, "generate", failure(500), 500, 3},
        {"the model is overloaded", 1, "update", failure(503), 503, 1},
        {"the model drops the connection", 3, "generate", CannedResponse::dropped(), 502, 3},
        {"the model does not answer in time", 3, "generate", late, 502, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QString userId;
        const QString token = model.user(c.credits, &userId);
        // The request count below is per case, and a response left in the queue would answer the
        // next case in place of its own.
        model.server.clearRequests();
        model.server.clearQueue();
        // The row without a model queues nothing. If the function let that call through, the
        // fallback would answer it and the expected 402 and the count of 0 would both fail.
        if (c.model)
            model.server.enqueue(*c.model);
        const TestHttpReply reply = model.call(token, c.operation);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(model.backend->storedCredits(userId), c.creditsAfter);
        // Exactly one request even when the model fails: the function does not retry on the
        // caller's behalf.
        EXPECT_EQ(model.server.requests().size(), c.model ? 1u : 0u);
        if (c.status == 402) {
            EXPECT_EQ(reply.json(), chargeRefusal(402, "INSUFFICIENT_CREDITS"));
        }
        // A call given back is no paid call that free ones could come with.
        if (c.model && c.creditsAfter == c.credits && c.credits > 0) {
            // The user is new in each case, so this call could only be allowed by the one just
            // made. The condition picks rows whose balance came back, such as 3 to 3.
            EXPECT_EQ(model.call(token, "solve").json(), kFreeCallsUsedUp);
        }
    }
}

TEST(GenerateCharges, FreeCallsComeOnlyWithPaidOnesOfTheLastThirtyDays)
{
    ChargedModel model;
    QString neverPaidId;
    // Twenty credits but no paid call yet: a balance alone does not open the free operations.
    const QString neverPaid = model.user(20, &neverPaidId);
    for (const QByteArray operation : {"solve", "add-backend"}) {
        SCOPED_TRACE(operation.constData());
        const TestHttpReply refused = model.call(neverPaid, operation);
        EXPECT_EQ(refused.status, 429);
        EXPECT_EQ(refused.json(), kFreeCallsUsedUp);
    }
    EXPECT_TRUE(model.server.requests().empty());
    EXPECT_EQ(model.backend->storedCredits(neverPaidId), 20);

    // One paid call, ten free ones; the eleventh is refused.
    QString payerId;
    const QString payer = model.user(5, &payerId);
    EXPECT_EQ(model.call(payer, "update").status, 200);
    // Odd turns send "solve" and even ones "add-backend", which shows that both draw on one
    // allowance of ten and not on ten each.
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(model.call(payer, i % 2 ? "solve" : "add-backend").status, 200) << i;
    EXPECT_EQ(model.call(payer, "solve").json(), kFreeCallsUsedUp);
    // Five credits less the single paid call; the ten free ones took nothing.
    EXPECT_EQ(model.backend->storedCredits(payerId), 4);
    // One paid and ten free calls. The refused eleventh free call never reached the model.
    EXPECT_EQ(model.server.requests().size(), 11u);
    // Another paid call brings ten more.
    EXPECT_EQ(model.call(payer, "generate").status, 200);
    EXPECT_EQ(model.call(payer, "solve").status, 200);

    // A paid call 29 days ago still counts; 31 days ago it no longer does.
    QString email;
    EXPECT_EQ(model.call(model.user(5, nullptr, &email), "generate").status, 200);
    // Takes a fresh token after each move of the clock, so that the age of the token cannot decide
    // the outcome.
    const auto signedInAgain = [&] {
        return toQString(model.backend->signIn(email, QStringLiteral("password1"))["access_token"]
                             .get<std::string>());
    };
    model.backend->advanceClock(29 * 86400);
    EXPECT_EQ(model.call(signedInAgain(), "solve").status, 200);
    // Moves add up: 29 days and then 2 make 31. Only one of the ten free calls has been used by
    // then, so the refusal can only come from the paid call leaving the window.
    model.backend->advanceClock(2 * 86400);
    EXPECT_EQ(model.call(signedInAgain(), "solve").json(), kFreeCallsUsedUp);
}

TEST(GenerateCharges, TheRatioAndTheWindowAreSettings)
{
    // Two free calls per paid one and a window of three days, in place of the ten and thirty that
    // the test above relies on.
    ChargedModel model({{QStringLiteral("QUELVO_FREE_CALLS_PER_PAID_CALL"), QStringLiteral("2")},
                        {QStringLiteral("QUELVO_FREE_CALL_DAYS"), QStringLiteral("3")}});
    QString email;
    const QString token = model.user(5, nullptr, &email);
    EXPECT_EQ(model.call(token, "generate").status, 200);
    EXPECT_EQ(model.call(token, "solve").status, 200);
    EXPECT_EQ(model.call(token, "solve").status, 200);
    EXPECT_EQ(model.call(token, "solve").json(), kFreeCallsUsedUp);
    // Four days put the paid call outside the three-day window.
    model.backend->advanceClock(4 * 86400);
    const QString again =
        toQString(model.backend->signIn(email, QStringLiteral("password1"))["access_token"]
                      .get<std::string>());
    EXPECT_EQ(model.call(again, "solve").json(), kFreeCallsUsedUp);
    EXPECT_EQ(model.call(again, "update").status, 200);
    // Old free calls must leave the window too. The new paid call allows two; if the two from four
    // days ago still counted, this one would be refused.
    EXPECT_EQ(model.call(again, "solve").status, 200);
}

// Ten calls compete for five credits. A backend that read the balance and lowered it in separate
// steps could let several calls see the same credit, and more than five would be answered.
TEST(GenerateCharges, ConcurrentCallsNeverSpendMoreThanTheBalance)
{
    ChargedModel model;
    CannedResponse slow = FakeGenerativeEndpoint::answerResponse(QStringLiteral("done"));
    // Holds each answered call open for 300 ms so that the ten overlap instead of finishing one
    // after the other.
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
        // Kept in the vector until the test ends, because a manager has to live as long as its
        // reply is still in progress.
        managers.push_back(std::make_unique<QNetworkAccessManager>());
        replies.push_back(managers.back()->post(request, kChargedBody));
    }
    // Runs the event loop while waiting. Nothing blocks in the loop above, so the posts make
    // progress only here.
    const bool finished = QTest::qWaitFor(
        [&] {
            return std::all_of(replies.begin(), replies.end(),
                               [](QNetworkReply *reply) { return reply->isFinished(); });
        },
        30000);
    // Stops the test here, since an unfinished reply may have no status yet and the counts below
    // would mean nothing.
    ASSERT_TRUE(finished) << "the ten calls did not end within 30 s";
    int answered = 0;
    int refused = 0;
    for (QNetworkReply *reply : replies) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A comparison adds 1 or 0, so any status other than 200 or 402 is counted in neither sum
        // and makes the totals fall short of ten.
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
    // The cap of two lies below the ten free calls that one paid call brings, so it is the cap and
    // not the ratio that stops the third free call.
    ChargedModel model({{QStringLiteral("QUELVO_FREE_CALLS_PER_DAY"), QStringLiteral("2")}});
    QString userId;
    const QString token = model.user(2, &userId);
    const QString other = model.user(1);

    EXPECT_EQ(model.call(token, "generate").status, 200);
    EXPECT_EQ(model.call(token, "solve").status, 200);
    EXPECT_EQ(model.call(token, "add-backend").status, 200);
    const TestHttpReply capped = model.call(token, "solve");
    EXPECT_EQ(capped.status, 429);
    // The message identifies which limit was hit, as the status is shared with the others.
    EXPECT_EQ(capped.json()["error"]["message"],
              "The free requests of today are used up (2 a day)");
    // The cap is the user's own, and paid calls go on.
    EXPECT_EQ(model.call(other, "update").status, 200);
    EXPECT_EQ(model.call(other, "solve").status, 200);
    EXPECT_EQ(model.call(token, "generate").status, 200);
    EXPECT_EQ(model.backend->storedCredits(userId), 0);
    // Four from the capped user (two paid, two free) and two from the other; the capped call is
    // not among them.
    EXPECT_EQ(model.server.requests().size(), 6u);
}

TEST(GenerateCharges, PastTheRateLimitNothingIsChargedOrSent)
{
    ChargedModel model({{QStringLiteral("QUELVO_RATE_LIMIT_PER_MINUTE"), QStringLiteral("3")}});
    QString userId;
    const QString token = model.user(10, &userId);
    const QString other = model.user(10);

    // Paid and free calls count towards the same limit: these three use it up.
    for (const QByteArray operation : {"generate", "solve", "update"})
        EXPECT_EQ(model.call(token, operation).status, 200) << operation.constData();
    for (const QByteArray operation : {"generate", "solve"}) {
        const TestHttpReply limited = model.call(token, operation);
        EXPECT_EQ(limited.status, 429) << operation.constData();
        EXPECT_EQ(limited.json()["error"]["message"],
                  "Too many requests: at most 3 a minute; try again shortly");
    }
    EXPECT_EQ(model.call(other, "generate").status, 200);
    // Ten less "generate" and "update"; "solve" was free and the two limited calls cost nothing.
    EXPECT_EQ(model.backend->storedCredits(userId), 8);
    // The three calls within the limit and the other user's one.
    EXPECT_EQ(model.server.requests().size(), 4u);
}

TEST(GenerateCharges, TheRowsTellWhereTheFunctionIsAndThatItCharges)
{
    ChargedModel model;
    const QString token = model.user(1);
    // Asks PostgREST for a single object instead of an array, so the lambda below can read "value"
    // directly.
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

TEST(GenerateCharges, ASignedOutSessionsTokenIsRefusedAsByTheUserEndpoint)
{
    ChargedModel model;
    struct Case
    {
        const char *title;
        const char *scope;
    };
    for (const Case c :
         {Case{"signed out everywhere", "global"}, Case{"signed out here", "local"}}) {
        SCOPED_TRACE(c.title);
        QString userId;
        QString email;
        const QString token = model.user(3, &userId, &email);
        // A second session of the same user, which tells a sign-out of one session from a sign-out
        // of all.
        const QString kept =
            toQString(model.backend->signIn(email, QStringLiteral("password1"))["access_token"]
                          .get<std::string>());
        // Keeps the emptiness check below about this case alone, whichever order the cases run in.
        model.server.clearRequests();
        EXPECT_EQ(
            model.backend
                ->send("POST", QStringLiteral("/auth/v1/logout?scope=") + c.scope, Json(), token)
                .status,
            204);
        // The same dead token gets 403 from the user endpoint but 401 from the function.
        EXPECT_EQ(model.backend->get(QStringLiteral("/auth/v1/user"), token).status, 403);
        EXPECT_EQ(model.call(token, "generate").status, 401);
        EXPECT_TRUE(model.server.requests().empty());
        EXPECT_EQ(model.backend->storedCredits(userId), 3);
        // The other session is still signed in unless the sign-out was global.
        const bool global = std::string(c.scope) == "global";
        EXPECT_EQ(model.call(kept, "generate").status, global ? 401 : 200);
    }
}

TEST(GenerateCharges, OnlyTheProgramsRequestReachesTheModelUnchanged)
{
    // A limit of 1000 bytes lets small bodies trigger the size refusal.
    ChargedModel model({{QStringLiteral("QUELVO_MAX_PROMPT_BYTES"), QStringLiteral("1000")}});
    QString userId;
    const QString token = model.user(3, &userId);
    struct Case
    {
        const char *title;
        QByteArray body;
        int status;
        // A fragment looked up in the error message, so each case proves that it was refused for
        // its own fault and not for another one.
        const char *reason;
    };
    const QByteArray deep = QByteArray(50000, '[') + QByteArray(50000, ']');
    // Each body departs from the accepted shape in one way. The nested one is cut to 999 opening
    // brackets, just under the size limit, so it fails on depth with 400; the one with 1000
    // letters exceeds the limit through its wrapping and gets 413.
    const Case refused[] = {
        {"extra generation settings",
         R"({"contents":[{"parts":[{"text":"x"}]}],"generationConfig":{"temperature":1,)"
         R"("candidateCount":8,"maxOutputTokens":65536}})",
         400, "\"candidateCount\""},
        {"tools", R"({"contents":[{"parts":[{"text":"x"}]}],"tools":[{"google_search":{}}]})", 400,
         "\"tools\""},
        {"a system instruction",
         R"({"systemInstruction":{"parts":[{"text":"y"}]},"contents":[{"parts":[{"text":"x"}]}]})",
         400, "\"systemInstruction\""},
        {"two parts", R"({"contents":[{"parts":[{"text":"x"},{"text":"y"}]}]})", 400, "one part"},
        {"two contents", R"({"contents":[{"parts":[{"text":"x"}]},{"parts":[{"text":"y"}]}]})", 400,
         "one content"},
        {"a role", R"({"contents":[{"role":"user","parts":[{"text":"x"}]}]})", 400, "\"role\""},
        {"no text", R"({"contents":[{"parts":[{}]}]})", 400, "no \"text\""},
        {"an empty text", R"({"contents":[{"parts":[{"text":""}]}]})", 400, "empty"},
        {"a member twice",
         R"({"contents":[{"parts":[{"text":"x"}]}],"contents":[{"parts":[{"text":"y"}]}]})", 400,
         "twice"},
        {"a temperature out of range",
         R"({"contents":[{"parts":[{"text":"x"}]}],"generationConfig":{"temperature":7}})", 400,
         "temperature"},
        {"no JSON", "contents", 400, "not JSON"},
        {"nested without end", deep.left(999), 400, "nested deeper than 128 levels"},
        {"too big", R"({"contents":[{"parts":[{"text":")" + QByteArray(1000, 'x') + R"("}]}]})",
         413, "too large"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.title);
        const TestHttpReply reply = model.call(token, "generate", c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json()["error"]["code"], c.status);
        EXPECT_NE(reply.json()["error"]["message"].get<std::string>().find(c.reason),
                  std::string::npos)
            << reply.body.toStdString();
    }
    EXPECT_TRUE(model.server.requests().empty());
    EXPECT_EQ(model.backend->storedCredits(userId), 3);
    // Has to come before the accepted bodies below: once one of those is paid for, a free call
    // would be allowed and this would no longer show that refused bodies do not count as paid.
    EXPECT_EQ(model.call(token, "solve").json(), kFreeCallsUsedUp);

    // The program's request, with odd spacing and escapes, goes on byte for byte.
    const QByteArray accepted[] = {
        kChargedBody,
        R"( { "contents" : [ { "parts" : [ { "text" : "Gr\u00fc\u00dfe \"x\"\n" } ] } ] } )",
        R"({"generationConfig":{"temperature":0},"contents":[{"parts":[{"text":"x"}]}]})",
    };
    for (const QByteArray &body : accepted) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(model.call(token, "generate", body).status, 200);
        // Stops the test if nothing arrived, because back() on an empty list is undefined.
        ASSERT_FALSE(model.server.requests().empty());
        // Compares raw bytes, so a function that parsed the body and wrote it out again would fail
        // on the spacing, the escapes or the order of members.
        EXPECT_EQ(model.server.requests().back().body, body);
    }
    // Three accepted bodies used the three credits.
    EXPECT_EQ(model.backend->storedCredits(userId), 0);
}

TEST(GenerateCharges, AStoppedCallEndsTheModelRequestAndIsGivenBack)
{
    ChargedModel model;
    QString userId;
    const QString token = model.user(3, &userId);
    // The model would answer only after the test's deadline: the credit can only come back
    // through the stop.
    CannedResponse slow = FakeGenerativeEndpoint::answerResponse(QStringLiteral("late"));
    slow.delay = std::chrono::milliseconds(20000);
    model.server.enqueue(slow);

    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(model.backend->url(QStringLiteral("/functions/v1/generate"))));
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("apikey", model.backend->anonKey().toLatin1());
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    request.setRawHeader("x-quelvo-operation", "update");
    QNetworkReply *reply = manager.post(request, kChargedBody);
    // The call must have reached the model before it is stopped. Aborted earlier, it might never
    // have been charged, and a balance of 3 would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.server.requests().empty(); }, 10000));
    // The credit is already gone while the model is still working: it is taken before the request
    // goes out and not when the answer arrives.
    EXPECT_EQ(model.backend->storedCredits(userId), 2);
    reply->abort();
    // Polls, since the backend notices the closed connection some time after abort() returns. Five
    // seconds stay well below the model's delay of twenty.
    const bool givenBack =
        QTest::qWaitFor([&] { return model.backend->storedCredits(userId) == 3; }, 5000);
    EXPECT_TRUE(givenBack) << "the credit of a stopped call was kept";
    delete reply;
    // Nor does the stopped call count as paid.
    EXPECT_EQ(model.call(token, "solve").json(), kFreeCallsUsedUp);
}

TEST(GenerateCharges, ABodyCutShortIsNeitherChargedNorSent)
{
    ChargedModel model;
    QString userId;
    const QString token = model.user(3, &userId);
    // A raw socket, because an HTTP client would send the body complete.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(model.backend->port()));
    ASSERT_TRUE(socket.waitForConnected(5000));
    // Content-Length announces the whole body while only 30 bytes of it follow, so the server is
    // left waiting for the rest.
    socket.write("POST /functions/v1/generate HTTP/1.1\r\nHost: localhost\r\n"
                 "Content-Type: application/json\r\napikey: " +
                 model.backend->anonKey().toLatin1() + "\r\nAuthorization: Bearer " +
                 token.toLatin1() + "\r\nx-quelvo-operation: generate\r\nContent-Length: " +
                 QByteArray::number(kChargedBody.size()) + "\r\n\r\n" + kChargedBody.left(30));
    // No event loop runs here, so the bytes have to be pushed out explicitly before the socket
    // closes.
    ASSERT_TRUE(socket.waitForBytesWritten(5000));
    socket.close();
    // The server reads a body whole before the function sees it: only the whole request counts.
    EXPECT_EQ(model.call(token, "generate").status, 200);
    // One request and one credit, both from the complete call; had the cut one counted, there
    // would be two of each.
    EXPECT_EQ(model.server.requests().size(), 1u);
    EXPECT_EQ(model.backend->storedCredits(userId), 2);
}
