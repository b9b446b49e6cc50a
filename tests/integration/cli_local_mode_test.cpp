// The command line without configuration: the program's local backend and its saved sign-in, and
// one saved session renewed in turn by the program and by commands.

#include "backend/account_service.h"
#include "backend/local_backend_announcement.h"
#include "backend/local_backend_process.h"
#include "core/platform.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/recording_server.h"
#include "support/task_helpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CliLocalMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
        cli.unsetEnvironment(QStringLiteral("QUELVO_BACKEND_URL"));
        cli.unsetEnvironment(QStringLiteral("QUELVO_ANON_KEY"));
    }

    void TearDown() override { delete client; }

    // The program's client on `config`, with the saved sign-in of this HOME (as the command
    // line has it), and the events it announces.
    void startProgram(const BackendConfig &config)
    {
        client = await(BackendClient::initialize(config));
        QObject::connect(client, &BackendClient::authStateChanged, client,
                         [this](AuthEvent event) { events.push_back(event); });
    }

    Json storedSession() const
    {
        const auto text = Platform::preferences()->value(client->sessionStorageKey());
        return text ? parseJson(text->toUtf8()).value_or(Json()) : Json();
    }

    QuelvoCli cli;
    BackendClient *client = nullptr;
    std::vector<AuthEvent> events;
};

TEST_F(CliLocalMode, WhoamiAfterASignupInTheProgram)
{
    LocalBackendProcess local;
    const BackendConfig config =
        await(local.start(LocalBackend::programPath(), LocalBackendProcess::defaultDataFolder()));
    LocalBackendAnnouncement().publish(config);
    startProgram(config);
    RegistrationForm form;
    form.fullName = QStringLiteral("Ada Lovelace");
    form.email = QStringLiteral("ada@example.com");
    form.password = form.passwordConfirmation = QStringLiteral("correct horse");
    ASSERT_EQ(await(AccountService(client).signUp(form)), SignUpOutcome::Created);

    const QString expected =
        QStringLiteral("{\"full_name\":\"Ada Lovelace\",\"projects\":5,\"credits\":20}\n");
    CliRun run = cli({"whoami"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);

    // The program ended without withdrawing its announcement: the command starts a backend of
    // its own on the same data, and ends it with itself.
    const qint64 pid = local.processId();
    local.stop();
    ASSERT_TRUE(QTest::qWaitFor(
        [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000));
    run = cli({"whoami"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);
    EXPECT_TRUE(run.err.contains(QStringLiteral("The announced local backend does not answer")))
        << run.err.toStdString();
}

// The announcement outlived its program, and another account's server took the port: login and
// whoami start a backend of their own; the impostor hears a challenge and no key, token, e-mail
// or password.
TEST_F(CliLocalMode, AnImpostorOnTheAnnouncedPortGetsNothingOfTheUsers)
{
    RecordingServer impostor;
    impostor.setFallback(CannedResponse::json(200, Json{{"proof", "0"}}));
    const BackendConfig stale{impostor.baseUrl(),
                              QStringLiteral("announced-anon-key"),
                              {},
                              QStringLiteral("announced-proof-key")};
    LocalBackendAnnouncement().publish(stale);

    CliRun run = cli({"signup", "--email", "ada@example.com", "--full-name", "Ada"},
                     "password-of-ada\npassword-of-ada\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({"login", "--email", "ada@example.com"}, "password-of-ada\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({"whoami"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("\"full_name\":\"Ada\""))) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("could not prove"))) << run.err.toStdString();

    ASSERT_EQ(impostor.requests().size(), 3u);
    for (const RecordedRequest &request : impostor.requests()) {
        EXPECT_EQ(request.path, "/quelvo/v1/proof");
        EXPECT_TRUE(request.body.isEmpty());
        for (const auto &[name, value] : request.headers) {
            for (const QByteArray &secret :
                 {QByteArray("announced-anon-key"), QByteArray("ada@example.com"),
                  QByteArray("password-of-ada"), QByteArray("Bearer")})
                EXPECT_FALSE(value.contains(secret)) << name.toStdString();
        }
    }
}

// Tokens shorter-lived than the client's expiry margin: each request of either side renews the
// session first, spending the refresh token the other side saw last.
TEST_F(CliLocalMode, TheProgramAndCommandsRenewOneSavedSessionInTurn)
{
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("QUELVO_ACCESS_TOKEN_TTL"),
                               QString::number(Session::expiryMarginSeconds / 2));
    // Its own data: a command that did not use the announced backend would find no such user.
    LocalBackend backend(options);
    backend.createUser("ada@example.com", "secret", "Ada");
    LocalBackendAnnouncement().publish(backend.config());
    startProgram(backend.config());
    await(client->signInWithPassword("ada@example.com", "secret"));

    const QString expected =
        QStringLiteral("{\"full_name\":\"Ada\",\"projects\":5,\"credits\":20}\n");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const auto row = await(AccountService(client).fetchProfile("full_name"));
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)["full_name"], "Ada");

        const QString before = client->currentSession()->refreshToken;
        const CliRun run = cli({"whoami"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, expected);
        EXPECT_NE(storedSession()["refresh_token"], before.toStdString());
    }

    // A saved session still valid is taken as it is: no refresh token is spent for it.
    Json saved = storedSession();
    saved["expires_at"] = QDateTime::currentSecsSinceEpoch() + 3600;
    Platform::preferences()->setValue(client->sessionStorageKey(),
                                      QString::fromUtf8(compactJson(saved)));
    ASSERT_TRUE(await(AccountService(client).fetchProfile("full_name")));
    EXPECT_EQ(client->currentSession()->refreshToken.toStdString(), saved["refresh_token"]);
    // Its refresh token is still good for the next command to renew.
    saved["expires_at"] = 0;
    Platform::preferences()->setValue(client->sessionStorageKey(),
                                      QString::fromUtf8(compactJson(saved)));
    const CliRun run = cli({"whoami"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);

    EXPECT_TRUE(client->currentSession());
    EXPECT_EQ(std::count(events.begin(), events.end(), AuthEvent::SignedOut), 0);
}

} // namespace
