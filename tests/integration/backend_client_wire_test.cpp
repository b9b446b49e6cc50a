// What BackendClient puts on the wire, and how it reads answers and faults, checked against a
// loopback recording server.

#include "backend/backend_client.h"
#include "backend/pkce.h"
#include "core/errors.h"
#include "core/platform.h"
#include "support/client_harness.h"
#include "support/recording_server.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sent as the apikey header on requests, and also as the bearer token as long as nobody is signed
// in.
const QString anonKey = QStringLiteral("anon.key.value");
const QString userId = QStringLiteral("0123456789abcdef-user");

// Whole seconds since the epoch, the unit in which the session answers give expires_at.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Only expires_at follows the argument; expires_in stays at 3600. With now() - 5 the two
// contradict each other, and the refresh tests show that the client goes by expires_at.
Json sessionAnswer(const QString &access, const QString &refresh, qint64 expiresAt)
{
    return Json{{"access_token", access.toStdString()},
                {"token_type", "bearer"},
                {"expires_in", 3600},
                {"expires_at", expiresAt},
                {"refresh_token", refresh.toStdString()},
                {"user", {{"id", userId.toStdString()}, {"email", "ada@example.com"}}}};
}

// Each test gets a fresh server and a client pointed at it. Answers are queued, or given by a
// handler, before the call; afterwards the test inspects the recorded requests and the auth
// events.
class WireTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Notes how many requests had arrived at the moment of each event, which is what lets the
        // sign-out test prove an order: 0 means the event came before any request.
        QObject::connect(client, &BackendClient::authStateChanged, client, [this](AuthEvent) {
            requestsAtEvent.push_back(server.requests().size());
        });
    }

    // Signs in against canned answers; the session expires at expiresAt.
    void signIn(qint64 expiresAt, const QString &access = QStringLiteral("access-1"))
    {
        // Only usable while no handler is set, unless the handler answers the password grant
        // itself, since a handler's answer is used instead of the queued one.
        server.enqueue(CannedResponse::json(200, sessionAnswer(access, "refresh-1", expiresAt)));
        await(client->signInWithPassword("ada@example.com", "secret"));
        // Drops the traces of the sign-in, so in the tests request(0) and the first event belong
        // to what they do next.
        server.clearRequests();
        events.clear();
        requestsAtEvent.clear();
    }

    // Refers into the server's own list, so take it again after clearRequests or after further
    // requests, and do not keep an old one.
    const RecordedRequest &request(size_t i) { return server.requests().at(i); }

    RecordingServer server;
    // Members are initialized in the order they are declared: the harness needs the server's
    // address, and the client and `events` below come from the harness. Moving one of them up
    // would use an object that does not exist yet.
    ClientHarness harness{{server.baseUrl(), anonKey}};
    BackendClient *client = harness.client();
    // A reference to the harness's own list, so clearing it in signIn clears what the harness has
    // recorded.
    std::vector<AuthEvent> &events = harness.events;
    std::vector<size_t> requestsAtEvent; // how many requests had come when each event was sent
};

// The read calls differ in the Accept header and the filter, while the path prefix, key and schema
// headers are the same for all. Each call must cause exactly one GET.
TEST_F(WireTest, SelectShapes)
{
    struct Case
    {
        const char *name;
        std::function<void(BackendClient *)> call;
        // Only selectSingle asks for the PostgREST object type; the other calls ask for an array,
        // even where at most one row is wanted.
        QByteArray accept;
        // Compared in order and after decoding. A filter on a column arrives as "eq." followed by
        // the value, so id = 7 would be sent as id=eq.7.
        QList<std::pair<QString, QString>> query;
    };
    // Blanks in a column list are dropped unless they stand inside double quotes: "full_name,
    // projects, credits" goes out as full_name,projects,credits, and in the last case the tab and
    // the line break vanish while "first name" keeps its blank.
    const QList<Case> cases = {
        {"single",
         [](BackendClient *c) {
             await(c->selectSingle("profiles", "full_name, projects, credits", "id", userId));
         },
         "application/vnd.pgrst.object+json",
         {{"select", "full_name,projects,credits"}, {"id", "eq." + userId}}},
        {"maybe single",
         [](BackendClient *c) {
             await(c->selectMaybeSingle("analytics", "value", "name", "projects"));
         },
         "application/json",
         {{"select", "value"}, {"name", "eq.projects"}}},
        {"list with filter",
         [](BackendClient *c) {
             await(c->selectList("Important", "value", QStringLiteral("name"),
                                 QStringLiteral("video")));
         },
         "application/json",
         {{"select", "value"}, {"name", "eq.video"}}},
        {"list of all rows",
         [](BackendClient *c) {
             await(c->selectList("template", "name, code, features, thumbnail"));
         },
         "application/json",
         {{"select", "name,code,features,thumbnail"}}},
        {"quoted names keep their blanks",
         [](BackendClient *c) { await(c->selectList("template", " \"first name\" ,\tage\n")); },
         "application/json",
         {{"select", "\"first name\",age"}}},
    };
    // The body has to fit the type that was asked for: one object for the single form, an array
    // for the others.
    server.setHandler([](const RecordedRequest &r) {
        if (r.header("Accept") == "application/vnd.pgrst.object+json")
            return CannedResponse::json(200, QByteArray(R"({"value":"x"})"));
        return CannedResponse::json(200, QByteArray(R"([{"value":"x"}])"));
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        c.call(client);
        ASSERT_EQ(server.requests().size(), 1u);
        const RecordedRequest &r = request(0);
        EXPECT_EQ(r.method, "GET");
        EXPECT_TRUE(r.path.startsWith("/rest/v1/"));
        EXPECT_EQ(r.queryItems(), c.query);
        EXPECT_EQ(r.header("apikey"), anonKey.toUtf8());
        // Nobody is signed in here, so the anon key stands in for the access token as well.
        EXPECT_EQ(r.header("Authorization"), "Bearer " + anonKey.toUtf8());
        EXPECT_EQ(r.header("Accept-Profile"), "public");
        EXPECT_EQ(r.header("Accept"), c.accept);
        // Looks at the raw query, unlike queryItems above: a blank must not appear there
        // unescaped.
        EXPECT_FALSE(r.query.contains(' '));
    }
}

// Each value holds characters that mean something in a URL. Left as it is, "eq.5&id=eq.6" would
// add a second id filter, "x#fragment" would be cut at the hash, and "100%25" would be read as
// 100%.
TEST_F(WireTest, ValuesCannotChangeTheRequest)
{
    const QStringList values = {"a&b=c",  "x#fragment",   "one, two",       "with blank", "1+1",
                                "100%25", "eq.5&id=eq.6", "äöü \"quoted\"", "?"};
    server.setFallback(CannedResponse::json(200, QByteArray(R"({"value":"x"})")));
    for (const QString &value : values) {
        SCOPED_TRACE(value.toStdString());
        server.clearRequests();
        await(client->selectSingle("profiles", "credits", "id", value));
        ASSERT_EQ(server.requests().size(), 1u);
        const RecordedRequest &r = request(0);
        EXPECT_EQ(r.path, "/rest/v1/profiles");
        // One select and one id, nothing more: "eq.5&id=eq.6" has to come back as the single value
        // "eq.eq.5&id=eq.6".
        const QList<std::pair<QString, QString>> expected = {{"select", "credits"},
                                                             {"id", "eq." + value}};
        EXPECT_EQ(r.queryItems(), expected);
    }
}

// The log is not cleared between the three calls, so they are requests 0, 1 and 2 in the order
// they are made.
TEST_F(WireTest, InsertAndUpdateForms)
{
    server.setFallback(CannedResponse::json(200, QByteArray(R"([{"id":"u","credits":4}])")));

    await(client->insert("analytics", Json{{"name", "projects"}, {"value", 1}}));
    {
        const RecordedRequest &r = request(0);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, "/rest/v1/analytics");
        EXPECT_FALSE(r.hasQuery);
        EXPECT_EQ(r.jsonBody(), (Json{{"name", "projects"}, {"value", 1}}));
        EXPECT_EQ(r.header("Content-Profile"), "public");
        EXPECT_EQ(r.header("Content-Type"), "application/json");
        // header() gives an optional, and an absent one would not equal an empty value. So this
        // requires Prefer to be sent and empty, while Accept-Profile below must be missing
        // altogether.
        EXPECT_EQ(r.header("Prefer"), QByteArray(""));
        // Reads name the schema in Accept-Profile and writes in Content-Profile.
        EXPECT_FALSE(r.header("Accept-Profile"));
    }

    // Without the flag nothing comes back, even though the answer holds rows.
    const auto none = await(client->update("profiles", Json{{"projects", 4}}, "id", "u", false));
    EXPECT_TRUE(none.empty());
    {
        const RecordedRequest &r = request(1);
        EXPECT_EQ(r.method, "PATCH");
        EXPECT_EQ(r.path, "/rest/v1/profiles");
        EXPECT_EQ(r.queryItems(), (QList<std::pair<QString, QString>>{{"id", "eq.u"}}));
        EXPECT_EQ(r.jsonBody(), (Json{{"projects", 4}}));
        EXPECT_EQ(r.header("Prefer"), QByteArray(""));
        EXPECT_EQ(r.header("Content-Profile"), "public");
    }

    // The extra filter makes the update conditional: the row is set to 4 only while credits is
    // still 5. Asking for the rows back is what tells the caller whether it matched, since
    // PostgREST returns an empty list when no row did.
    const auto rows = await(
        client->update("profiles", Json{{"credits", 4}}, "id", "u", true, {{"credits", "5"}}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["credits"], 4);
    {
        const RecordedRequest &r = request(2);
        // The select item is only present because rows are wanted; the update before this one sent
        // the id filter alone.
        EXPECT_EQ(r.queryItems(), (QList<std::pair<QString, QString>>{
                                      {"id", "eq.u"}, {"credits", "eq.5"}, {"select", "*"}}));
        EXPECT_EQ(r.header("Prefer"), "return=representation");
    }
}

// How each kind of bad answer turns into a failure text. An HTTP answer becomes a
// PostgrestException, a lost connection a NetworkError.
TEST_F(WireTest, AnswersAndFaults)
{
    struct Case
    {
        const char *name;
        CannedResponse response;
        QString expected;
    };
    // A JSON object fills message, code, details and hint from its own fields. With any other body
    // the whole text becomes the message and the HTTP status the code: "[1,2]" with status 400
    // gives message [1,2] and code 400. A body that is not JSON fails even under status 200.
    const QList<Case> cases = {
        {"PostgREST error body",
         CannedResponse::json(
             406,
             QByteArray(
                 R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})")),
         "PostgrestException(message: JSON object requested, multiple (or no) rows returned, "
         "code: PGRST116, details: The result contains 0 rows, hint: null)"},
        {"500 with an HTML body",
         CannedResponse::text(500, "<html><body>Bad Gateway</body></html>", "text/html"),
         "PostgrestException(message: <html><body>Bad Gateway</body></html>, code: 500, "
         "details: null, hint: null)"},
        {"error body that is JSON but not an object",
         CannedResponse::json(400, QByteArray("[1,2]")),
         "PostgrestException(message: [1,2], code: 400, details: null, hint: null)"},
        {"success body that is not JSON", CannedResponse::text(200, "not json {"),
         "PostgrestException(message: not json {, code: 200, details: null, hint: null)"},
        {"empty error body", CannedResponse::text(404, ""),
         "PostgrestException(message: , code: 404, details: null, hint: null)"},
        {"connection dropped", CannedResponse::dropped(), "Connection closed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case may use fewer answers than it queued; the rest would otherwise be served to the
        // next case.
        server.clearQueue();
        // Several copies, so that a request sent again would meet the same answer.
        for (int attempt = 0; attempt < 3; ++attempt)
            server.enqueue(c.response);
        if (c.response.dropConnection) {
            try {
                await(client->selectSingle("profiles", "credits", "id", userId));
                ADD_FAILURE() << "no failure";
            } catch (const NetworkError &error) {
                EXPECT_FALSE(error.toString().isEmpty()); // the transport's own words
            }
        } else {
            // failureOf waits for the task and returns the failure as text, or an empty text when
            // nothing failed, so a call that succeeds does not match either.
            EXPECT_EQ(failureOf(client->selectSingle("profiles", "credits", "id", userId)),
                      c.expected);
        }
    }
}

// The number of rows decides the result of selectMaybeSingle: none gives no value, one gives the
// row, two are an error. selectList takes any number.
TEST_F(WireTest, RowCountsOfTheSelectShapes)
{
    server.enqueue(CannedResponse::json(200, QByteArray("[]")));
    EXPECT_FALSE(await(client->selectMaybeSingle("analytics", "value", "name", "projects")));

    server.enqueue(CannedResponse::json(200, QByteArray(R"([{"value":41}])")));
    EXPECT_EQ(await(client->selectMaybeSingle("analytics", "value", "name", "projects")),
              (Json{{"value", 41}}));

    // The server answers 200 with two rows, so it is the client that counts them and makes up the
    // error, with PostgREST's wording and 406 as its code.
    server.enqueue(CannedResponse::json(200, QByteArray(R"([{"value":1},{"value":2}])")));
    try {
        await(client->selectMaybeSingle("analytics", "value", "name", "projects"));
        ADD_FAILURE() << "two rows for at most one";
    } catch (const BackendError &error) {
        EXPECT_EQ(error.message, "JSON object requested, multiple (or no) rows returned");
        EXPECT_EQ(error.code, "406");
    }

    // The same body as before, now accepted, because a list has no upper limit on rows.
    server.enqueue(CannedResponse::json(200, QByteArray(R"([{"value":1},{"value":2}])")));
    EXPECT_EQ(await(client->selectList("Important", "value")).size(), 2u);

    // An answer without content is an empty list, not a parse failure like the broken body in the
    // fault table.
    server.enqueue(CannedResponse::text(204, ""));
    EXPECT_TRUE(await(client->selectList("Important", "value")).empty());
}

// Needs no fixture, since its server must be gone before the client makes its request.
TEST(WireTransport, ServerNotRunning)
{
    quint16 port = 0;
    {
        // Started only to be given a port. The end of this block closes it, so nothing listens
        // there when the request is made.
        RecordingServer closed;
        port = closed.port();
    }
    ClientHarness harness({QStringLiteral("http://127.0.0.1:%1").arg(port), anonKey});
    BackendClient *client = harness.client();
    try {
        await(client->selectSingle("Important", "value", "name", "apiKey"));
        ADD_FAILURE() << "no failure";
    } catch (const NetworkError &error) {
        // Here the text is fixed, unlike that of the dropped connection, for which any words will
        // do.
        EXPECT_EQ(error.toString(), "Connection refused");
    }
}

// Follows a sign-in through its effects: the request sent, the event, the session stored in the
// preferences, and the token used on the next request.
TEST_F(WireTest, SignInSendsThePasswordGrantAndKeepsTheSession)
{
    server.enqueue(CannedResponse::json(200, sessionAnswer("access-1", "refresh-1", now() + 3600)));
    // Blanks at the ends and in the middle of the password must reach the service untouched;
    // trimming would lock such a user out.
    await(client->signInWithPassword("ada@example.com", " pass word "));
    const RecordedRequest &r = request(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/auth/v1/token");
    EXPECT_EQ(r.queryItems(), (QList<std::pair<QString, QString>>{{"grant_type", "password"}}));
    EXPECT_EQ(r.jsonBody(), (Json{{"email", "ada@example.com"}, {"password", " pass word "}}));
    EXPECT_EQ(r.header("apikey"), anonKey.toUtf8());
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::SignedIn});
    EXPECT_EQ(client->currentUserId(), userId);

    const auto stored = Platform::preferences()->value("sb-127-auth-token");
    ASSERT_TRUE(stored);
    const Json json = *parseJson(stored->toUtf8());
    EXPECT_EQ(json["access_token"], "access-1");
    EXPECT_EQ(json["refresh_token"], "refresh-1");
    EXPECT_EQ(json["user"]["id"], userId.toStdString());

    server.enqueue(CannedResponse::json(200, QByteArray(R"({"credits":3})")));
    await(client->selectSingle("profiles", "credits", "id", userId));
    // Once signed in, the access token replaces the anon key as bearer, while the apikey header
    // keeps the anon key.
    EXPECT_EQ(request(1).header("Authorization"), "Bearer access-1");
    EXPECT_EQ(request(1).header("apikey"), anonKey.toUtf8());
}

TEST_F(WireTest, RefusedSignInCarriesTheServiceMessage)
{
    // The service words its errors in more than one way: msg with error_code, or error_description
    // with error. Both give the same message but different codes. A body that is not JSON is shown
    // whole, with a null code.
    const QList<std::pair<QByteArray, QString>> bodies = {
        {R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})",
         "AuthException(message: Invalid login credentials, statusCode: 400, code: "
         "invalid_credentials)"},
        {R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
         "AuthException(message: Invalid login credentials, statusCode: 400, code: invalid_grant)"},
        {"<html>oops</html>",
         "AuthException(message: <html>oops</html>, statusCode: 400, code: null)"},
    };
    for (const auto &[body, expected] : bodies) {
        SCOPED_TRACE(body.toStdString());
        server.enqueue(CannedResponse::json(400, body));
        EXPECT_EQ(failureOf(client->signInWithPassword("a@b.c", "x")), expected);
        EXPECT_FALSE(client->currentSession());
    }
    // Checked after all three refusals: none of them may announce a sign-in.
    EXPECT_TRUE(events.empty());
}

// The service is sent only the challenge; the verifier it was computed from stays in the
// preferences until a deep link brings the code.
TEST_F(WireTest, SignUpSendsAnS256ChallengeOfTheStoredVerifier)
{
    // A user without tokens: the account exists, but nobody is signed in yet, so there is neither
    // a session nor an event.
    server.enqueue(CannedResponse::json(
        200, Json{{"id", userId.toStdString()}, {"email", "ada@example.com"}}));
    const SignUpAnswer answer = await(client->signUp("ada@example.com", "secret"));
    EXPECT_EQ(answer.userId(), userId);
    EXPECT_FALSE(answer.signedIn);
    EXPECT_FALSE(client->currentSession());
    EXPECT_TRUE(events.empty());

    const RecordedRequest &r = request(0);
    EXPECT_EQ(r.path, "/auth/v1/signup");
    const Json body = r.jsonBody();
    EXPECT_EQ(body["email"], "ada@example.com");
    EXPECT_EQ(body["password"], "secret");
    EXPECT_EQ(body["code_challenge_method"], "s256");
    const auto verifier = Platform::preferences()->value("supabase.auth.token-code-verifier");
    ASSERT_TRUE(verifier);
    // The PKCE standard (RFC 7636) asks for at least 43 characters.
    EXPECT_GE(verifier->size(), 43);
    // Computing the challenge again from the stored verifier proves that the two belong together;
    // otherwise the later exchange would be refused.
    EXPECT_EQ(body["code_challenge"], Pkce::challengeS256(*verifier).toStdString());

    // With a session in the answer the user is signed in at once.
    server.enqueue(CannedResponse::json(200, sessionAnswer("access-2", "refresh-2", now() + 3600)));
    const SignUpAnswer signedIn = await(client->signUp("ada@example.com", "secret"));
    EXPECT_TRUE(signedIn.signedIn);
    EXPECT_EQ(signedIn.userId(), userId);
    EXPECT_EQ(client->currentSession()->accessToken, "access-2");
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::SignedIn});
}

// The whole path of a confirmation link: sign-up stores the verifier, the link brings the code,
// and the two are exchanged together for a session.
TEST_F(WireTest, DeepLinkCodeIsExchangedWithTheVerifier)
{
    server.enqueue(CannedResponse::json(200, Json{{"id", userId.toStdString()}}));
    await(client->signUp("ada@example.com", "secret"));
    // Copied before the exchange, because a successful exchange removes it from the preferences.
    const QString verifier = *Platform::preferences()->value("supabase.auth.token-code-verifier");

    server.enqueue(CannedResponse::json(200, sessionAnswer("access-3", "refresh-3", now() + 3600)));
    EXPECT_TRUE(
        await(client->handleDeepLink(QUrl("io.quelvo.app://login-callback?code=the%20code"))));
    // Request 0 was the sign-up. The code is taken from the link decoded, so the%20code is sent as
    // "the code".
    const RecordedRequest &r = request(1);
    EXPECT_EQ(r.path, "/auth/v1/token");
    EXPECT_EQ(r.queryValue("grant_type"), "pkce");
    EXPECT_EQ(r.jsonBody(),
              (Json{{"auth_code", "the code"}, {"code_verifier", verifier.toStdString()}}));
    EXPECT_EQ(client->currentSession()->accessToken, "access-3");
    EXPECT_FALSE(Platform::preferences()->value("supabase.auth.token-code-verifier"));
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::SignedIn});

    // A link without a code is not a sign-in link and is answered with false, not with a failure.
    EXPECT_FALSE(await(client->handleDeepLink(QUrl("io.quelvo.app://somewhere?x=1"))));
    // The verifier serves one exchange only. A second code finds none and fails, and the null
    // status shows that the failure did not come from an HTTP answer.
    EXPECT_EQ(failureOf(client->handleDeepLink(QUrl("io.quelvo.app://cb?code=again"))),
              "AuthException(message: Code verifier could not be found in local storage., "
              "statusCode: null, code: null)");
}

// Signing out takes effect on this machine whatever the service says; the answer only decides
// whether the caller hears of a failure.
TEST_F(WireTest, SignOutClearsLocallyBeforeTellingTheService)
{
    struct Case
    {
        CannedResponse response;
        // 401, 403 and 404 pass without a failure, whereas a 500 or a lost connection is reported.
        bool raises;
    };
    const QList<Case> cases = {
        {CannedResponse::text(204, ""), false},
        {CannedResponse::json(401, QByteArray(R"({"msg":"invalid JWT"})")), false},
        {CannedResponse::json(403, QByteArray(R"({"msg":"forbidden"})")), false},
        {CannedResponse::json(404, QByteArray(R"({"msg":"User not found"})")), false},
        {CannedResponse::json(500, QByteArray(R"({"msg":"database down"})")), true},
        {CannedResponse::dropped(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.response.status);
        // Leftovers of the case before would be served to the sign-in below in place of its own
        // answer.
        server.clearQueue();
        // Signing in again also resets the events and request counts, so each case is judged from
        // zero.
        signIn(now() + 3600, "access-out");
        // Put there by hand, since a password sign-in needs no verifier; the check below then
        // shows that sign-out removes it.
        Platform::preferences()->setValue("supabase.auth.token-code-verifier", "verifier");
        for (int attempt = 0; attempt < 3; ++attempt)
            server.enqueue(c.response);
        const QString failure = failureOf(client->signOut());
        EXPECT_EQ(!failure.isEmpty(), c.raises) << failure.toStdString();
        ASSERT_EQ(events, std::vector<AuthEvent>{AuthEvent::SignedOut});
        EXPECT_EQ(requestsAtEvent, std::vector<size_t>{0}); // the event came first
        EXPECT_FALSE(client->currentSession());
        EXPECT_FALSE(Platform::preferences()->value("sb-127-auth-token"));
        EXPECT_FALSE(Platform::preferences()->value("supabase.auth.token-code-verifier"));
        ASSERT_FALSE(server.requests().empty());
        // Holds for each request, however many were made. The old token is still sent although the
        // session is already cleared, so signOut has to take the token before it clears.
        for (const RecordedRequest &r : server.requests()) {
            EXPECT_EQ(r.path, "/auth/v1/logout");
            EXPECT_EQ(r.queryItems(), (QList<std::pair<QString, QString>>{{"scope", "local"}}));
            EXPECT_EQ(r.header("Authorization"), "Bearer access-out");
        }
    }
}

TEST_F(WireTest, ExpiredTokenIsRefreshedBeforeTheRequest)
{
    // With the automatic renewal off, only the request itself can cause the refresh. Switched off
    // before signing in, so that no timer is started for the new session.
    client->setAutoRefreshToken(false);
    // A session that ran out five seconds ago: it is kept all the same and is renewed on first
    // use.
    signIn(now() - 5);
    // Queued in the order of use: first the refresh, then the select that had to wait for it.
    server.enqueue(
        CannedResponse::json(200, sessionAnswer("access-new", "refresh-new", now() + 3600)));
    server.enqueue(CannedResponse::json(200, QByteArray(R"({"credits":3})")));
    await(client->selectSingle("profiles", "credits", "id", userId));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(request(0).path, "/auth/v1/token");
    EXPECT_EQ(request(0).queryValue("grant_type"), "refresh_token");
    EXPECT_EQ(request(0).jsonBody(), (Json{{"refresh_token", "refresh-1"}}));
    EXPECT_EQ(request(1).header("Authorization"), "Bearer access-new");
    // A renewal is announced as TokenRefreshed, not as another SignedIn.
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::TokenRefreshed});
    // The new token has to be stored as well; after a restart the client would otherwise come back
    // with the used one.
    EXPECT_EQ(parseJson(Platform::preferences()->value("sb-127-auth-token")->toUtf8())
                  ->at("access_token"),
              "access-new");
}

TEST_F(WireTest, ConcurrentRequestsShareOneRefresh)
{
    client->setAutoRefreshToken(false);
    signIn(now() - 5);
    // Answers by path, since the order in which requests arrive is not fixed here. Set after
    // signIn, because it would also answer the password grant, with a session valid for an hour,
    // and then nothing would need a refresh.
    server.setHandler([](const RecordedRequest &r) {
        if (r.path == "/auth/v1/token") {
            CannedResponse answer =
                CannedResponse::json(200, sessionAnswer("access-new", "refresh-new", now() + 3600));
            // Keeps the refresh open while the second select asks for a token too. With an instant
            // answer the second might simply find the new token, and the sharing would not be
            // tested.
            answer.delay = std::chrono::milliseconds(100);
            return answer;
        }
        return CannedResponse::json(200, QByteArray(R"({"credits":3})"));
    });
    // Both are started before either is awaited, so they overlap.
    auto first = client->selectSingle("profiles", "credits", "id", userId);
    auto second = client->selectSingle("profiles", "credits", "id", userId);
    await(std::move(first));
    await(std::move(second));
    int refreshes = 0;
    // Counting by path: one refresh in all, and both selects carry the new token.
    for (const RecordedRequest &r : server.requests()) {
        if (r.path == "/auth/v1/token")
            ++refreshes;
        else
            EXPECT_EQ(r.header("Authorization"), "Bearer access-new");
    }
    EXPECT_EQ(refreshes, 1);
}

TEST_F(WireTest, FailedRefreshAbandonsTheRequest)
{
    client->setAutoRefreshToken(false);
    struct Case
    {
        CannedResponse refreshAnswer;
        // Whether the answer ends the session. A refresh token the service does not know is final;
        // a 502 or a lost connection says nothing about the token, so the session stays for a
        // later try.
        bool signsOut;
    };
    const QList<Case> cases = {
        {CannedResponse::json(
             400,
             QByteArray(
                 R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token: Refresh Token Not Found"})")),
         true},
        {CannedResponse::text(502, "<html>bad gateway</html>", "text/html"), false},
        {CannedResponse::dropped(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refreshAnswer.status);
        server.clearQueue();
        signIn(now() - 5);
        for (int attempt = 0; attempt < 3; ++attempt)
            server.enqueue(c.refreshAnswer);
        const QString failure =
            failureOf(client->selectSingle("profiles", "credits", "id", userId));
        EXPECT_FALSE(failure.isEmpty());
        ASSERT_FALSE(server.requests().empty());
        for (const RecordedRequest &r : server.requests())
            EXPECT_EQ(r.path, "/auth/v1/token"); // the REST request never went out
        // Session and event go together: after the final refusal the session is gone and an event
        // was sent, otherwise the session remains and no event appears.
        EXPECT_EQ(client->currentSession().has_value(), !c.signsOut);
        EXPECT_EQ(events.empty(), !c.signsOut);
        if (c.signsOut) {
            EXPECT_EQ(failure, "AuthException(message: Invalid Refresh Token: Refresh Token Not "
                               "Found, statusCode: 400, code: refresh_token_not_found)");
        }
    }
}

// No request is made after the sign-in, so the renewal has to come from the client's own timer.
TEST_F(WireTest, AutomaticRefreshRenewsBeforeExpiry)
{
    // Used for the sign-in too, in place of the answer signIn queues, so its argument of 0 has no
    // effect. The password grant gets a session of three seconds, anything else the renewed one.
    server.setHandler([](const RecordedRequest &r) {
        if (r.queryValue("grant_type") == "password")
            return CannedResponse::json(200, sessionAnswer("access-1", "refresh-1", now() + 3));
        return CannedResponse::json(200,
                                    sessionAnswer("access-auto", "refresh-auto", now() + 3600));
    });
    signIn(0); // the handler's session lasts 3 seconds and is renewed at half of that
    // Nothing is awaited here, so the event loop is run by hand to let the timer and the reply
    // through. The renewal is due after about 1.5 seconds; the deadline of 5 ends the loop if it
    // never comes.
    QDeadlineTimer deadline(5000);
    while (events.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::TokenRefreshed});
    ASSERT_FALSE(server.requests().empty());
    // signIn cleared the log, so the first request in it is the renewal, made with the refresh
    // token of the short session.
    EXPECT_EQ(request(0).jsonBody(), (Json{{"refresh_token", "refresh-1"}}));
    EXPECT_EQ(client->currentSession()->accessToken, "access-auto");
}

} // namespace
