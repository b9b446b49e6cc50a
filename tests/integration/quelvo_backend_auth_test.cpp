// The local backend's authentication service over real HTTP: the answers and errors a client of
// the real service relies on (status and code), PKCE sign-up with e-mail confirmation, refresh
// token rotation, expiry and logout.
#include "support/local_backend.h"

#include <QDateTime>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// RFC 7636's example pair: S256(verifier) == challenge. LocalBackend::signUp sends this challenge.
const char *const kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// Reads a string member without throwing: a reply that is no object, lacks the member or holds
// another type gives "". A failed request then shows up as a failed expectation and does not abort
// the test. Missing and empty look the same here, so checks for absence use contains() directly.
std::string text(const Json &json, const char *name)
{
    return json.is_object() && json.contains(name) && json[name].is_string()
               ? json[name].get<std::string>()
               : "";
}

// Asks for a session. The grant type travels in the query string, the credentials in the JSON
// body. The empty argument sits where other calls pass a bearer token: whoever asks for a token
// has none yet.
TestHttpReply token(const LocalBackend &backend, const char *grant, const Json &body,
                    const TestHttpHeaders &headers = {})
{
    return backend.send("POST", QStringLiteral("/auth/v1/token?grant_type=") + QLatin1String(grant),
                        body, {}, headers);
}

// Takes the access token out of a session reply for use as the bearer argument of get and send. A
// reply without a token gives an empty string, not an error.
QString bearer(const Json &session)
{
    return toQString(text(session, "access_token"));
}

} // namespace

TEST(QuelvoBackendAuth, SignUpWithoutConfirmationAnswersWithASession)
{
    LocalBackend backend;
    // Read before the sign-up so that it is a lower bound for the time of issue; the upper bound
    // reads the clock again afterwards. If the sign-up starts at second 1000 and the check runs at
    // 1002, any expires_at from 4600 to 4602 passes, so a slow run does not break the test.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const Json session =
        backend.signUp(QStringLiteral("New.User@Example.com"), QStringLiteral("secret 1"));
    ASSERT_TRUE(session.is_object());
    EXPECT_FALSE(text(session, "access_token").empty());
    EXPECT_EQ(text(session, "token_type"), "bearer");
    EXPECT_EQ(session["expires_in"], 3600);
    EXPECT_GE(session["expires_at"].get<qint64>(), before + 3600);
    EXPECT_LE(session["expires_at"].get<qint64>(), QDateTime::currentSecsSinceEpoch() + 3600);
    EXPECT_FALSE(text(session, "refresh_token").empty());
    const Json &user = session["user"];
    // The address was typed in mixed case and comes back in lower case. The sign-in at the end
    // uses yet another casing and must still reach the same account.
    EXPECT_EQ(text(user, "email"), "new.user@example.com");
    EXPECT_EQ(text(user, "aud"), "authenticated");
    EXPECT_EQ(text(user, "id").size(), 36u);

    // The token must work as well as look right: the user endpoint has to accept it and name the
    // same user.
    const TestHttpReply me = backend.get(QStringLiteral("/auth/v1/user"), bearer(session));
    ASSERT_EQ(me.status, 200) << me.body.toStdString();
    EXPECT_EQ(text(me.json(), "id"), text(user, "id"));

    // The password is taken as typed: the blank matters.
    EXPECT_EQ(
        token(backend, "password", Json{{"email", "new.user@example.com"}, {"password", "secret1"}})
            .status,
        400);
    // The case of the address is ignored while the password must match exactly, so this differs
    // from the refused attempt above only where it should.
    const TestHttpReply signIn = token(
        backend, "password", Json{{"email", "NEW.USER@example.com"}, {"password", "secret 1"}});
    ASSERT_EQ(signIn.status, 200) << signIn.body.toStdString();
    EXPECT_EQ(text(signIn.json()["user"], "id"), text(user, "id"));
}

TEST(QuelvoBackendAuth, SignUpWithConfirmationAnswersWithTheUserAndConfirmsThroughPkce)
{
    // Options is filled by position: the first member carries the command-line switch, the other
    // two stay empty.
    LocalBackend backend(LocalBackend::Options{{QStringLiteral("--confirm-email")}, {}, {}});
    const Json user =
        backend.signUp(QStringLiteral("confirm@example.com"), QStringLiteral("password1"));
    ASSERT_TRUE(user.is_object());
    // With confirmation pending the reply is the user object itself, not a session with a user
    // inside. A client tells the two apart by these members, so they must be absent.
    EXPECT_FALSE(user.contains("access_token"));
    EXPECT_FALSE(user.contains("session"));
    EXPECT_EQ(text(user, "email"), "confirm@example.com");
    // Absent, not null: contains() would be true for a member that is present with a null value.
    EXPECT_FALSE(user.contains("email_confirmed_at"));
    // Kept to show later that the code exchange signs in this very account.
    const std::string userId = text(user, "id");

    // The password is right, so the refusal must carry its own code. With invalid_credentials a
    // client could not tell its user to look for the confirmation mail.
    const TestHttpReply unconfirmed = token(
        backend, "password", Json{{"email", "confirm@example.com"}, {"password", "password1"}});
    EXPECT_EQ(unconfirmed.status, 400);
    EXPECT_EQ(unconfirmed.json()["error_code"], "email_not_confirmed");

    // confirmEmail returns the address the confirmation link redirects to. The one-time code for
    // the PKCE exchange is in its query.
    const QUrl location(backend.confirmEmail(QStringLiteral("confirm@example.com")));
    const QString code = QUrlQuery(location).queryItemValue(QStringLiteral("code"));
    // Every exchange below sends this code, so the test stops here if there is none.
    ASSERT_FALSE(code.isEmpty()) << location.toString().toStdString();
    EXPECT_TRUE(location.toString().startsWith(backend.baseUrl()));

    // The wrong verifier has the same 43 characters in length as kVerifier, so only the mismatch
    // with the challenge can be at fault. This attempt must not use up the code, because the next
    // request sends the same code and expects a session.
    const TestHttpReply wrong =
        token(backend, "pkce",
              Json{{"auth_code", code.toStdString()}, {"code_verifier", std::string(43, 'x')}});
    EXPECT_EQ(wrong.status, 403);
    EXPECT_EQ(wrong.json()["error_code"], "bad_code_verifier");

    // The server hashes kVerifier and compares the result with the challenge that signUp stored.
    // That ties the session to the client that began the sign-up, even if someone else saw the
    // link.
    const TestHttpReply exchanged = token(
        backend, "pkce", Json{{"auth_code", code.toStdString()}, {"code_verifier", kVerifier}});
    ASSERT_EQ(exchanged.status, 200) << exchanged.body.toStdString();
    EXPECT_EQ(text(exchanged.json()["user"], "id"), userId);
    EXPECT_FALSE(text(exchanged.json(), "access_token").empty());

    // The same request as the one that just succeeded: the successful exchange has spent the code,
    // so it is now unknown and no longer merely wrong.
    const TestHttpReply reused = token(
        backend, "pkce", Json{{"auth_code", code.toStdString()}, {"code_verifier", kVerifier}});
    EXPECT_EQ(reused.status, 404);
    EXPECT_EQ(reused.json()["error_code"], "flow_state_not_found");

    // The same credentials were refused with 400 before the link was followed, so the confirmation
    // is what opened password sign-in.
    EXPECT_EQ(token(backend, "password",
                    Json{{"email", "confirm@example.com"}, {"password", "password1"}})
                  .status,
              200);
}

TEST(QuelvoBackendAuth, ConfirmationLinkRedirectsOnlyToTheAppOrLoopback)
{
    LocalBackend backend(LocalBackend::Options{{QStringLiteral("--confirm-email")}, {}, {}});
    struct Case
    {
        // The target asked for in redirect_to, and whether the confirmation link must lead there.
        const char *redirect;
        bool kept;
    };
    // The app's own scheme and a loopback address with any port are kept. A foreign host and a
    // script URL must be replaced, since the redirect carries the code to wherever it points.
    const Case cases[] = {{"quelvo://login-callback", true},
                          {"http://127.0.0.1:9/done", true},
                          {"https://evil.example/steal", false},
                          {"javascript:alert(1)", false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.redirect);
        // A fresh address for each case, redirect0 to redirect3, because signing up an address
        // twice would not give a second new account.
        const QString email = QStringLiteral("redirect%1@example.com").arg(n++);
        // Sent by hand because redirect_to belongs in the query. It is percent-encoded so that its
        // colons and slashes stay inside that one parameter. The challenge belongs to kVerifier,
        // and its method is written in lower case here.
        const TestHttpReply reply = backend.send(
            "POST",
            QStringLiteral("/auth/v1/signup?redirect_to=") +
                QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(c.redirect))),
            Json{{"email", email.toStdString()},
                 {"password", "password1"},
                 {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                 {"code_challenge_method", "s256"}});
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        const QString location = backend.confirmEmail(email);
        // Comparing two booleans checks both directions: a permitted target must be kept and a
        // refused one must not appear at the start of the location.
        EXPECT_EQ(location.startsWith(QLatin1String(c.redirect)), c.kept) << location.toStdString();
        // A refused target does not break the confirmation: the link still delivers its code, only
        // to another address.
        EXPECT_TRUE(location.contains(QLatin1String("code=")));
    }
}

TEST(QuelvoBackendAuth, RefusalsHaveTheServiceStatusAndCode)
{
    LocalBackend backend;
    // The account that the rows for a wrong password and a taken address rely on.
    backend.signUp(QStringLiteral("taken@example.com"), QStringLiteral("password1"));
    // A second server that differs in its signing secret. Its anonymous key is a real key, only
    // not one of the first server, and serves the last row of the table.
    LocalBackend::Options otherSecret;
    otherSecret.environment.insert(QStringLiteral("QUELVO_JWT_SECRET"),
                                   QStringLiteral("another-secret-entirely-0123456789"));
    LocalBackend other(otherSecret);

    struct Case
    {
        const char *name;
        QString path;
        Json body;
        TestHttpHeaders headers;
        int status;
        const char *errorCode; // empty: the gateway's {"message"} shape
        const char *message;
    };
    // A wrong password and an unknown address expect the same answer word for word, so a refused
    // sign-in does not tell whether the address is registered. Each row breaks one rule only:
    // "12345" is one character under the minimum of six, and the challenge without a method has
    // the usual 43 characters.
    const std::vector<Case> cases = {
        {"wrong password",
         "/auth/v1/token?grant_type=password",
         Json{{"email", "taken@example.com"}, {"password", "password2"}},
         {},
         400,
         "invalid_credentials",
         "Invalid login credentials"},
        {"unknown e-mail",
         "/auth/v1/token?grant_type=password",
         Json{{"email", "nobody@example.com"}, {"password", "password1"}},
         {},
         400,
         "invalid_credentials",
         "Invalid login credentials"},
        {"e-mail taken",
         "/auth/v1/signup",
         Json{{"email", "taken@example.com"}, {"password", "password1"}},
         {},
         422,
         "user_already_exists",
         "User already registered"},
        {"short password",
         "/auth/v1/signup",
         Json{{"email", "short@example.com"}, {"password", "12345"}},
         {},
         422,
         "weak_password",
         "Password should be at least 6 characters."},
        {"bad e-mail",
         "/auth/v1/signup",
         Json{{"email", "not an address"}, {"password", "password1"}},
         {},
         400,
         "email_address_invalid",
         "Unable to validate email address: invalid format"},
        {"challenge without method",
         "/auth/v1/signup",
         Json{{"email", "pkce@example.com"},
              {"password", "password1"},
              {"code_challenge", std::string(43, 'a')}},
         {},
         400,
         "validation_failed",
         "PKCE flow requires code_challenge_method and code_challenge"},
        {"unknown refresh token",
         "/auth/v1/token?grant_type=refresh_token",
         Json{{"refresh_token", "nope"}},
         {},
         400,
         "refresh_token_not_found",
         "Invalid Refresh Token: Refresh Token Not Found"},
        {"unknown grant",
         "/auth/v1/token?grant_type=magic",
         Json::object(),
         {},
         400,
         "invalid_credentials",
         "unsupported_grant_type"},
        {"no apikey",
         "/auth/v1/token?grant_type=password",
         Json::object(),
         {{"apikey", ""}},
         401,
         "",
         "No API key found in request"},
        {"apikey of another server",
         "/auth/v1/token?grant_type=password",
         Json::object(),
         {{"apikey", other.anonKey().toLatin1()}},
         401,
         "",
         "Invalid API key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpHeaders headers = c.headers;
        const TestHttpReply reply = backend.send("POST", c.path, c.body, {}, headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        const Json body = reply.json();
        // The expected code picks the shape to check. The authentication service repeats the HTTP
        // status as "code" and gives its error code both in the body and in a header: a short
        // password has 422 in the status line and in the body, and weak_password twice. A refusal
        // by the gateway carries only a message to compare.
        if (*c.errorCode) {
            EXPECT_EQ(body["code"], c.status);
            EXPECT_EQ(body["error_code"], c.errorCode);
            EXPECT_EQ(body["msg"], c.message);
            EXPECT_EQ(reply.header("x-sb-error-code"), QByteArray(c.errorCode));
        } else {
            EXPECT_EQ(body["message"], c.message);
        }
    }

    // The newer error shape, when a client asks for it.
    const TestHttpReply versioned =
        token(backend, "password", Json{{"email", "taken@example.com"}, {"password", "x"}},
              {{"X-Supabase-Api-Version", "2024-01-01"}});
    EXPECT_EQ(versioned.status, 400);
    // The whole body is compared, so no member of the older shape may remain. "code" now holds the
    // error name where the older shape has the numeric status.
    EXPECT_EQ(versioned.json(),
              (Json{{"code", "invalid_credentials"}, {"message", "Invalid login credentials"}}));
}

TEST(QuelvoBackendAuth, RefreshTokensAreSingleUseAndAReuseEndsTheSession)
{
    LocalBackend backend;
    const Json first =
        backend.signUp(QStringLiteral("rotate@example.com"), QStringLiteral("password1"));
    // Trades the refresh token of the sign-up for a new session, which spends that token.
    const TestHttpReply refreshed =
        token(backend, "refresh_token", Json{{"refresh_token", first["refresh_token"]}});
    ASSERT_EQ(refreshed.status, 200) << refreshed.body.toStdString();
    const Json second = refreshed.json();
    EXPECT_NE(second["refresh_token"], first["refresh_token"]);
    EXPECT_EQ(second["user"]["id"], first["user"]["id"]);
    // The access token that came with the refresh must work too.
    EXPECT_EQ(backend.get(QStringLiteral("/auth/v1/user"), bearer(second)).status, 200);

    // Replays the spent token. The answer differs from the one for an unknown token, so the server
    // has to remember tokens that were already used.
    const TestHttpReply reuse =
        token(backend, "refresh_token", Json{{"refresh_token", first["refresh_token"]}});
    EXPECT_EQ(reuse.status, 400);
    EXPECT_EQ(reuse.json()["error_code"], "refresh_token_already_used");
    // Someone else held the old token: the whole session is gone, the newer token too.
    const TestHttpReply after =
        token(backend, "refresh_token", Json{{"refresh_token", second["refresh_token"]}});
    // The newer token was never used, yet it is now as unknown as a made-up one: the replay above
    // removed the session it belonged to.
    EXPECT_EQ(after.status, 400);
    EXPECT_EQ(after.json()["error_code"], "refresh_token_not_found");
}

TEST(QuelvoBackendAuth, ExpiredAccessTokensAreRefusedAndARefreshRestoresAccess)
{
    LocalBackend::Options options;
    // Shortens the lifetime of access tokens to 60 seconds. The server gets it through its
    // environment, so it is set before the backend is created.
    options.environment.insert(QStringLiteral("QUELVO_ACCESS_TOKEN_TTL"), QStringLiteral("60"));
    LocalBackend backend(options);
    const Json session =
        backend.createUser(QStringLiteral("expire@example.com"), QStringLiteral("password1"));
    EXPECT_EQ(session["expires_in"], 60);
    // One second past the lifetime, reached by moving the server's clock instead of waiting.
    backend.advanceClock(61);

    const QString profile = QStringLiteral("/rest/v1/profiles?select=credits");
    const TestHttpReply rest = backend.get(profile, bearer(session));
    EXPECT_EQ(rest.status, 401);
    // The data API answers in its own error shape, with details and hint present as null. The
    // comparison covers the whole object, so leaving them out would fail.
    EXPECT_EQ(rest.json(), (Json{{"code", "PGRST303"},
                                 {"details", nullptr},
                                 {"hint", nullptr},
                                 {"message", "JWT expired"}}));
    // The same expired token gets 403 and bad_jwt from the authentication service but 401 from the
    // data API. A client has to know both answers.
    const TestHttpReply user = backend.get(QStringLiteral("/auth/v1/user"), bearer(session));
    EXPECT_EQ(user.status, 403);
    EXPECT_EQ(user.json()["error_code"], "bad_jwt");

    // The refresh token outlives the access token, and this request carries no bearer token at
    // all.
    const TestHttpReply refreshed =
        token(backend, "refresh_token", Json{{"refresh_token", session["refresh_token"]}});
    ASSERT_EQ(refreshed.status, 200);
    const TestHttpReply again = backend.get(profile, bearer(refreshed.json()));
    EXPECT_EQ(again.status, 200);
    // The refreshed token reads the profile again; 20 credits is what a new profile holds.
    EXPECT_EQ(again.json(), (Json::array({Json{{"credits", 20}}})));
}

TEST(QuelvoBackendAuth, LocalLogoutEndsOnlyThatSession)
{
    LocalBackend backend;
    const Json first =
        backend.signUp(QStringLiteral("logout@example.com"), QStringLiteral("password1"));
    // A second session of the same account, which must survive the logout of the first.
    const Json second =
        backend.signIn(QStringLiteral("logout@example.com"), QStringLiteral("password1"));

    // The bearer token alone says which session ends; the request has no body to name it.
    const TestHttpReply logout =
        backend.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), Json(), bearer(first));
    EXPECT_EQ(logout.status, 204);
    EXPECT_TRUE(logout.body.isEmpty());

    // This token is unexpired and properly signed, and is still refused. The server therefore
    // looks up the session behind a token and does not rely on signature and expiry alone.
    const TestHttpReply me = backend.get(QStringLiteral("/auth/v1/user"), bearer(first));
    EXPECT_EQ(me.status, 403);
    EXPECT_EQ(me.json()["error_code"], "session_not_found");
    // The refresh token ends with its session, otherwise a logged-out client could simply fetch a
    // new access token.
    EXPECT_EQ(
        token(backend, "refresh_token", Json{{"refresh_token", first["refresh_token"]}}).status,
        400);
    EXPECT_EQ(backend.get(QStringLiteral("/auth/v1/user"), bearer(second)).status, 200);

    // A second logout with the ended session is refused with a status the client ignores.
    EXPECT_EQ(
        backend.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), Json(), bearer(first))
            .status,
        403);
    // Without any user token there is no session to end, and the answer has the same status.
    const TestHttpReply anonymous =
        backend.send("POST", QStringLiteral("/auth/v1/logout?scope=local"), Json());
    EXPECT_EQ(anonymous.status, 403);
}

TEST(QuelvoBackendAuth, ForgedTokensAreRefused)
{
    LocalBackend backend;
    const Json session =
        backend.createUser(QStringLiteral("forge@example.com"), QStringLiteral("password1"));
    const std::string userId = session["user"]["id"];
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The claims name an existing user and expire ten minutes from now, so the forged tokens are
    // not refused for being out of date.
    Json claims{
        {"sub", userId}, {"role", "authenticated"}, {"exp", now + 600}, {"session_id", "x"}};

    LocalBackend::Options otherOptions;
    otherOptions.environment.insert(QStringLiteral("QUELVO_JWT_SECRET"),
                                    QStringLiteral("a-different-secret-for-this-one"));
    LocalBackend other(otherOptions);
    // Correctly built and signed, but with the secret of another server.
    const QString foreign = other.signToken(claims);
    // A token that declares it has no signature: header and claims in unpadded base64url, each
    // followed by a dot, with nothing after the second one. A server that believed the header's
    // "alg" would accept it.
    const QByteArray unsignedToken =
        QByteArray(R"({"alg":"none","typ":"JWT"})")
            .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals) +
        '.' +
        compactJson(claims).toBase64(QByteArray::Base64UrlEncoding |
                                     QByteArray::OmitTrailingEquals) +
        '.';

    for (const QString &forged :
         {foreign, QString::fromLatin1(unsignedToken), QStringLiteral("not-a-token")}) {
        SCOPED_TRACE(forged.toStdString());
        const TestHttpReply rest =
            backend.get(QStringLiteral("/rest/v1/profiles?select=credits"), forged);
        EXPECT_EQ(rest.status, 401);
        // PGRST301, not the PGRST303 of an expired token: the refusal concerns the token itself
        // and not its age.
        EXPECT_EQ(rest.json()["code"], "PGRST301");
        EXPECT_EQ(backend.get(QStringLiteral("/auth/v1/user"), forged).status, 403);
    }
}
