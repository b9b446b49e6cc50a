// The saved sign-in across starts, token expiry and refresh, against quelvo-backend over HTTP.

#include "backend/account_service.h"
#include "backend/local_backend_process.h"
#include "core/files.h"
#include "support/client_harness.h"
#include "support/console_capture.h"
#include "support/local_backend.h"
#include "support/recording_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Whole seconds since the epoch, the unit of a session's `expires_at`. The cases date a token back
// with it: `now() - 60` stands for one that ran out a minute ago.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Runs the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    // The condition is tested before the deadline, so one that already holds returns without an
    // event being processed. A pass handles pending events for up to 20 ms and does not sleep when
    // there are none.
    while (!condition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more because the condition may have come true in the last pass, the one that also
    // used up the time.
    return condition();
}

// One backend with one user, and a harness whose client saves its sign-in in the harness's
// preferences. The tests sign in, alter the saved entry where they need to, and then start another
// client that reads it.
class SessionRestoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user is made on the backend itself and not through the client, so a test begins
        // signed out. The id is kept to compare with what the client restores.
        const Json session = backend.createUser("ada@example.com", "secret", "Ada");
        userId = toQString(session["user"]["id"].get<std::string>());
    }

    // Signs in and returns the stored session, which a test may then doctor before a restart.
    Json signedIn()
    {
        await(harness.client()->signInWithPassword("ada@example.com", "secret"));
        return harness.storedSession();
    }

    // Replaces the entry under the key the client itself looks up, so the next `harness.restart()`
    // starts from this session.
    void store(const Json &session)
    {
        harness.preferences()->setValue(harness.client()->sessionStorageKey(),
                                        QString::fromUtf8(compactJson(session)));
    }

    // A client of the program's own backend while that still starts; it records what it
    // announces into `events`.
    static std::unique_ptr<BackendClient> clientAwaitingBackend(std::vector<AuthEvent> &events)
    {
        std::unique_ptr<BackendClient> client(
            BackendClient::initializeAwaitingBackend(LocalBackendProcess::hostUrl()));
        // Connected after the client is made, so only later announcements are recorded. The lambda
        // holds `events` by reference: the caller must declare the vector before the client, so
        // that it outlives it.
        QObject::connect(client.get(), &BackendClient::authStateChanged, client.get(),
                         [&events](AuthEvent event) { events.push_back(event); });
        return client;
    }

    // Reads the name through the client's current sign-in, which shows that the backend accepts
    // its token. No row gives an empty string, the result expected when signed out.
    QString fullName()
    {
        const auto row = await(AccountService(harness.client()).fetchProfile("full_name"));
        return row ? toQString((*row)["full_name"].get<std::string>()) : QString();
    }

    // The order matters: the harness takes its configuration from the backend, and members are
    // destroyed in reverse, so the client goes before the server it is connected to.
    LocalBackend backend;
    ClientHarness harness{backend.config()};
    QString userId;
};

TEST_F(SessionRestoreTest, SessionIsKeptUnderTheHostsFirstLabel)
{
    EXPECT_EQ(harness.client()->sessionStorageKey(), "sb-127-auth-token");
    const Json stored = signedIn();
    EXPECT_EQ(stored["user"]["id"], userId.toStdString());
    EXPECT_TRUE(stored["expires_at"].is_number_integer());
    EXPECT_FALSE(stored["refresh_token"].get<std::string>().empty());
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    // Masks out the read and write bits of group and others, and the result must be empty: mode
    // 0600 passes, while 0640 leaves ReadGroup and fails.
    EXPECT_FALSE(QFile::permissions(harness.preferencesPath()) & others); // owner only
}

TEST_F(SessionRestoreTest, StartWithASavedSession)
{
    struct Case
    {
        const char *name;
        std::function<Json(Json)> doctor;  // the saved session as the last run left it
        bool installed;                    // present as soon as the client is initialised
        std::vector<AuthEvent> validation; // what the background validation announces
        bool signedInAfter;
    };
    const QList<Case> cases = {
        {"valid", [](Json s) { return s; }, true, {}, true},
        {"expired, refreshable",
         [](Json s) {
             s["expires_at"] = now() - 60;
             return s;
         },
         true,
         {AuthEvent::TokenRefreshed},
         true},
        {"expired, no refresh token",
         [](Json s) {
             // Expiry does not keep a session from being installed at the start. It is the
             // validation that finds there is nothing to renew it with and signs out.
             s["expires_at"] = now() - 60;
             s.erase("refresh_token");
             return s;
         },
         true,
         {AuthEvent::SignedOut},
         false},
        {"expired, refresh token spent",
         [](Json s) {
             s["expires_at"] = now() - 60;
             // A token the backend does not know, so the refresh is answered with a refusal. That
             // ends the session, unlike a refresh that gets no answer at all, as in
             // `TransportFailuresKeepTheirOwnForm`.
             s["refresh_token"] = "spent";
             return s;
         },
         true,
         {AuthEvent::SignedOut},
         false},
        {"missing its user",
         [](Json s) {
             // The expiry is left as it was, so the missing user alone turns the session away. It
             // is never installed, yet the validation still announces the sign-out.
             s.erase("user");
             return s;
         },
         false,
         {AuthEvent::SignedOut},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json saved = c.doctor(signedIn());
        store(saved);
        BackendClient *client = harness.restart();
        // Drops what the sign-in and the restart announced, so the comparison below sees the
        // validation's events alone.
        harness.events.clear();
        // Checked before anything is awaited: a usable session must be there as soon as
        // `restart()` returns.
        EXPECT_EQ(client->currentSession().has_value(), c.installed);

        await(client->validateSavedSession());
        EXPECT_EQ(harness.events, c.validation);
        EXPECT_EQ(client->currentSession().has_value(), c.signedInAfter);
        if (c.signedInAfter) {
            EXPECT_EQ(fullName(), "Ada");
            // After a refresh the stored entry must hold the new token too, or the next start
            // would go back to the old one.
            EXPECT_EQ(harness.storedSession()["access_token"],
                      client->currentSession()->accessToken.toStdString());
        } else {
            EXPECT_TRUE(harness.storedSession().is_discarded()); // the entry is gone
        }
        // Run in the signed-out cases as well, so the next case begins from the same state
        // whatever this one left.
        await(client->signOut());
    }
}

TEST_F(SessionRestoreTest, UnreadableSavedSessionStartsSignedOutAndIsReplaced)
{
    struct Case
    {
        const char *name;
        std::function<void()> damage;
    };
    const QList<Case> cases = {
        {"half-written entry",
         [this] {
             // The preferences file stays well formed here; only the text inside the entry no
             // longer parses.
             const QString text = QString::fromUtf8(compactJson(harness.storedSession()));
             harness.preferences()->setValue(harness.client()->sessionStorageKey(),
                                             text.left(text.size() / 2));
         }},
        {"entry that is not a session",
         [this] {
             // Parses as JSON but is an array, so it has to be turned down for its shape and not
             // for a syntax error.
             harness.preferences()->setValue(harness.client()->sessionStorageKey(), "[1,2,3]");
         }},
        {"preferences file cut short",
         [this] {
             // Cutting the tail takes the file's closing brace with it, so the whole file is
             // unreadable and not just one entry.
             const QByteArray bytes = readFileBytes(harness.preferencesPath());
             writeFileAtomically(harness.preferencesPath(), bytes.left(bytes.size() - 7), true);
         }},
        {"preferences file of garbage",
         [this] {
             // The length is given because the bytes begin with a zero: without it the array would
             // end there and be empty.
             writeFileAtomically(harness.preferencesPath(), QByteArray("\x00\xff{{", 4), true);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signedIn();
        c.damage();
        BackendClient *client = harness.restart();
        EXPECT_FALSE(client->currentSession());
        // The validation has to finish without throwing and must not bring a session back.
        await(client->validateSavedSession());
        EXPECT_FALSE(client->currentSession());
        EXPECT_EQ(fullName(), QString());

        await(client->signInWithPassword("ada@example.com", "secret"));
        // An unreadable file becomes a null value, which the assertion below rejects. This shows
        // that the sign-in wrote a whole file again, not just an entry.
        const Json replaced = parseJson(readFileBytes(harness.preferencesPath())).value_or(Json());
        ASSERT_TRUE(replaced.is_object());
        EXPECT_EQ(harness.storedSession()["user"]["id"], userId.toStdString());
        // One more start proves the replacement can be read back. It makes a new client, so the
        // next line asks the harness for it and does not use `client`.
        EXPECT_EQ(harness.restart()->currentUserId(), userId);
        await(harness.client()->signOut());
    }
}

TEST_F(SessionRestoreTest, StartWithoutSavedSessionAnnouncesTheInitialSession)
{
    harness.events.clear();
    await(harness.client()->validateSavedSession());
    // With nothing saved the announcement is InitialSession; SignedOut is for a saved sign-in that
    // could not be kept.
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::InitialSession});
    EXPECT_FALSE(harness.client()->currentSession());
}

// The program's own backend starts while the first screen is made: the client reads the saved
// sign-in at once, and what is asked of it meanwhile waits for the backend.
TEST_F(SessionRestoreTest, AClientAwaitingItsBackendKnowsTheSavedSignInAndItsRequestsWait)
{
    signedIn();
    std::vector<AuthEvent> events;
    // Ended with the test: its open connections would hold up the server's shutdown.
    const std::unique_ptr<BackendClient> ending = clientAwaitingBackend(events);
    BackendClient *client = ending.get();
    EXPECT_FALSE(client->hasBackend());
    EXPECT_EQ(client->sessionStorageKey(), "sb-127-auth-token");
    EXPECT_EQ(client->currentUserId(), userId);

    // Counted before the requests are started, so that any request reaching the backend too early
    // shows as a difference.
    const int answeredBefore = answeredRequestCount(backend);
    // The coroutine runs at once up to its first wait, so the request is already under way here,
    // and so is the validation below. Neither is awaited yet, since neither can end before
    // `setBackend()`.
    QCoro::Task<std::optional<Row>> profile =
        AccountService(client).fetchProfile(QStringLiteral("full_name"));
    QCoro::Task<> validation = client->validateSavedSession();
    // Gives a request that wrongly did not wait the chance to go out before the checks.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    EXPECT_FALSE(profile.isReady());
    EXPECT_EQ(answeredRequestCount(backend), answeredBefore);

    client->setBackend(backend.config());
    const std::optional<Row> row = await(std::move(profile));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["full_name"], "Ada");
    await(std::move(validation));
    EXPECT_EQ(client->config().baseUrl, backend.config().baseUrl);
    EXPECT_EQ(client->currentUserId(), userId);
    // The same sign-in as before: nothing for the screens to follow.
    EXPECT_TRUE(events.empty());
}

// Another program (the command line) signed out while the backend was starting: the screen that
// followed the saved sign-in is told.
TEST_F(SessionRestoreTest, ASignOutWhileTheBackendStartsIsAnnouncedWhenItIsKnown)
{
    signedIn();
    std::vector<AuthEvent> events;
    // Ended with the test: its open connections would hold up the server's shutdown.
    const std::unique_ptr<BackendClient> ending = clientAwaitingBackend(events);
    BackendClient *client = ending.get();
    ASSERT_TRUE(client->currentSession());
    // Removed through the harness's preferences, behind the back of the client, which still holds
    // the session it read at its start.
    harness.preferences()->remove(client->sessionStorageKey());

    client->setBackend(backend.config());
    // Nothing is awaited in between: the saved entry is looked up again, and the sign-out
    // announced, within `setBackend()`.
    EXPECT_FALSE(client->currentSession());
    EXPECT_EQ(events, std::vector<AuthEvent>{AuthEvent::SignedOut});
}

TEST_F(SessionRestoreTest, ABackendThatNeverComesFailsEveryRequestWithItsReason)
{
    signedIn();
    BackendClient *client =
        BackendClient::initializeAwaitingBackend(LocalBackendProcess::hostUrl());
    // Ended with the test: its open connections would hold up the server's shutdown.
    const std::unique_ptr<BackendClient> ending(client);
    // The text as `failureOf` reports it: "Exception: " comes in front of the message the failure
    // is made with below.
    const QString reason =
        QStringLiteral("Exception: The local backend did not start: it ended with exit code 1");
    // Two requests are started before the failure is known, and two more calls are made after it.
    // Those waiting and those that come late must end with the same reason.
    QCoro::Task<> signIn = client->signInWithPassword("ada@example.com", "secret");
    QCoro::Task<std::optional<Row>> profile =
        AccountService(client).fetchProfile(QStringLiteral("full_name"));
    client->setBackendFailure(std::make_exception_ptr(
        Failure(QStringLiteral("The local backend did not start: it ended with exit code 1"))));

    EXPECT_EQ(failureOf(std::move(signIn)), reason);
    EXPECT_EQ(failureOf(std::move(profile)), reason);
    // Signing out fails as well, so it must leave the saved entry alone, as the last check
    // confirms.
    EXPECT_EQ(failureOf(client->signOut()), reason);
    EXPECT_EQ(failureOf(client->backendKnown()), reason);
    // Nothing is lost: the saved sign-in stays for the next start.
    EXPECT_EQ(client->currentUserId(), userId);
    EXPECT_TRUE(harness.preferences()->value(client->sessionStorageKey()));
}

// Access tokens shorter-lived than the client's expiry margin: every request finds its token
// expired, while the server accepts it until its clock is moved on.
class ShortTokenTest : public ::testing::Test
{
protected:
    // A fresh token has less time left than the margin, so the client takes it as expired from the
    // moment it is issued.
    static constexpr qint64 lifetime = Session::expiryMarginSeconds / 2;

    static LocalBackend::Options shortTokens()
    {
        LocalBackend::Options options;
        options.environment.insert(QStringLiteral("QUELVO_ACCESS_TOKEN_TTL"),
                                   QString::number(lifetime));
        return options;
    }

    void SetUp() override
    {
        backend.createUser("ada@example.com", "secret", "Ada");
        // Turned off before the sign-in, so no timer can renew the token first: a refresh seen in
        // these tests comes from a request.
        harness.client()->setAutoRefreshToken(false);
        await(harness.client()->signInWithPassword("ada@example.com", "secret"));
        harness.events.clear();
    }

    LocalBackend backend{shortTokens()};
    ClientHarness harness{backend.config()};
};

TEST_F(ShortTokenTest, ExpiredTokenIsRefreshedAndTheRequestCarriesTheNewOne)
{
    // A copy, because the refresh replaces the client's session and the old tokens are compared
    // with the new ones afterwards.
    const Session before = *harness.client()->currentSession();
    // Moves the server's clock one second past the token's lifetime. The client's clock stays put;
    // its margin alone makes it refresh.
    backend.advanceClock(lifetime + 1);
    // The old token is refused by the service by now.
    EXPECT_EQ(backend.get("/rest/v1/profiles?select=full_name", before.accessToken).status, 401);

    const auto row = await(AccountService(harness.client()).fetchProfile("full_name"));
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["full_name"], "Ada");
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::TokenRefreshed});
    EXPECT_NE(harness.client()->currentSession()->accessToken, before.accessToken);
    EXPECT_NE(harness.client()->currentSession()->refreshToken, before.refreshToken);
}

TEST_F(ShortTokenTest, FailedRefreshAbandonsTheRequest)
{
    // Someone else used the refresh token: the service refuses it now (and ends the session).
    const Session session = *harness.client()->currentSession();
    // Spends the refresh token directly at the service, so the client still holds it and does not
    // know. The server's clock is not moved, so the access token would still be accepted: only the
    // failed refresh can hold the request back.
    ASSERT_EQ(backend
                  .send("POST", "/auth/v1/token?grant_type=refresh_token",
                        Json{{"refresh_token", session.refreshToken.toStdString()}})
                  .status,
              200);
    const int before = int(backend.log().count('\n'));
    ConsoleCapture console;
    try {
        await(AccountService(harness.client()).fetchProfile("full_name"));
        ADD_FAILURE() << "the request went through";
    } catch (const AuthFailure &failure) {
        EXPECT_EQ(failure.code, "refresh_token_already_used");
    }
    // Leaves time for the log line of a request that was sent after all; read at once, the log
    // might not show it yet.
    QThread::msleep(100);
    const QByteArray log = backend.log().mid(0);
    const QList<QByteArray> lines = log.split('\n').mid(before);
    for (const QByteArray &line : lines)
        EXPECT_FALSE(line.contains("/rest/v1/")) << line.toStdString();
    EXPECT_FALSE(harness.client()->currentSession());
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::SignedOut});
    // Neither token may appear in what the failed refresh prints.
    for (const QString &line : console.lines()) {
        EXPECT_FALSE(line.contains(session.accessToken));
        EXPECT_FALSE(line.contains(session.refreshToken));
    }
}

TEST(AutomaticRefresh, RenewsTheTokenWhileTheProgramRuns)
{
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("QUELVO_ACCESS_TOKEN_TTL"), QStringLiteral("4"));
    LocalBackend backend(options);
    backend.createUser("ada@example.com", "secret");
    ClientHarness harness(backend.config());
    await(harness.client()->signInWithPassword("ada@example.com", "secret"));
    const QString first = harness.client()->currentSession()->accessToken;
    harness.events.clear();

    // No request is made while waiting, so the renewal has to come from the client's own timer,
    // which needs the event loop run here. Eight seconds is twice the token's lifetime of four.
    ASSERT_TRUE(waitUntil([&] { return !harness.events.empty(); }, 8000));
    EXPECT_EQ(harness.events.front(), AuthEvent::TokenRefreshed);
    EXPECT_NE(harness.client()->currentSession()->accessToken, first);
    EXPECT_EQ(harness.storedSession()["access_token"],
              harness.client()->currentSession()->accessToken.toStdString());
}

TEST(ServerNotRunning, TransportFailuresKeepTheirOwnForm)
{
    // The server is there just to obtain a port that was free. It is gone at the end of the block,
    // so a connection to that port is refused.
    quint16 port = 0;
    {
        RecordingServer closed;
        port = closed.port();
    }
    ClientHarness harness(
        {QStringLiteral("http://127.0.0.1:%1").arg(port), QStringLiteral("anon")});
    try {
        await(AccountService(harness.client()).signIn("ada@example.com", "secret"));
        ADD_FAILURE() << "signed in without a server";
    } catch (const NetworkError &error) {
        // The text is the bare transport error without a prefix. An exception of another type is
        // not caught here and fails the test.
        EXPECT_EQ(error.toString(), "Connection refused");
    }
    EXPECT_FALSE(harness.client()->currentSession());
    EXPECT_TRUE(harness.events.empty());

    // A restored expired session survives a start without network: the token may still be
    // renewed once the service is back.
    Json session = {{"access_token", "a"},
                    {"expires_at", now() - 60},
                    {"refresh_token", "r"},
                    {"user", {{"id", "u"}}}};
    // Written by hand, as there is no server to sign in to. The expired token forces a refresh
    // attempt, which cannot reach anyone.
    harness.preferences()->setValue(harness.client()->sessionStorageKey(),
                                    QString::fromUtf8(compactJson(session)));
    BackendClient *client = harness.restart();
    ConsoleCapture console;
    await(client->validateSavedSession());
    // No answer is not a refusal: the session stays, while a refresh token the service refuses
    // ends it.
    EXPECT_TRUE(client->currentSession());
    // The whole list is compared, so the failure must be reported in exactly one line.
    EXPECT_EQ(console.lines(),
              QStringList{"Refreshing the saved sign-in failed: Connection refused"});
}

} // namespace
