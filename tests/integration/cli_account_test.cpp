// `quelvo signup | login | logout | whoami` and `quelvo projects create` with its allowance, as a
// user calls them, against quelvo-backend.

#include "projects/project_store.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/recording_server.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Runs the built command against a backend of its own and checks exit codes, exact output and the
// rows left in the database. SetUp points the command at that backend through two environment
// variables. The saved sign-in links the runs of a test, so their order matters: signup or login
// has to come before whoami and projects create, and logout takes the sign-in away again. Runs go
// through quelvo(), which also fails the test if the password turns up in either output stream.
class CliAccount : public ::testing::Test
{
protected:
    static LocalBackend::Options options()
    {
        // New profiles start with 2 projects here, few enough for a test to use them up.
        LocalBackend::Options options;
        options.environment.insert(QStringLiteral("QUELVO_DEFAULT_PROJECTS"), QStringLiteral("2"));
        return options;
    }

    void SetUp() override
    {
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
        cli.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
        cli.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
    }

    CliRun quelvo(const QStringList &arguments, const QByteArray &input = {})
    {
        const CliRun run = cli(arguments, input);
        // EXPECT and not ASSERT: a fatal assertion compiles only in a function that returns void,
        // and this one returns the run.
        EXPECT_FALSE(run.out.contains(password) || run.err.contains(password))
            << "the password was printed";
        return run;
    }

    CliRun signup(const QString &email, const QStringList &extra = {})
    {
        // The password goes in twice, one line each, for the entry and its confirmation. The
        // spaces around the name are there to be trimmed: whoami prints it without them.
        return quelvo(QStringList{"signup", "--email", email, "--full-name", " Grace Hopper "} +
                          extra,
                      (password + u'\n' + password + u'\n').toUtf8());
    }

    Json profileRow()
    {
        const Json rows = backend.get("/rest/v1/profiles?select=*", backend.serviceKey()).json();
        // With no row or several the result is a null Json, so comparing a field of it fails the
        // test instead of judging an arbitrary row.
        return rows.size() == 1 ? rows[0] : Json();
    }

    const QString password = QStringLiteral("Pw-Secret 42");
    LocalBackend backend{options()};
    QuelvoCli cli;
};

TEST_F(CliAccount, SignupLoginWhoamiLogout)
{
    CliRun run =
        signup("grace@example.com", {"--country", "Dominican Republic", "--phone", " 5550100 "});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Account created; signed in\n");
    EXPECT_EQ(profileRow()["phone_number"], "+1-809, +1-829, +1-8495550100");
    EXPECT_EQ(profileRow()["country"], "Dominican Republic");

    run = quelvo({"whoami"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "{\"full_name\":\"Grace Hopper\",\"projects\":2,\"credits\":20}\n");

    run = quelvo({"logout"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = quelvo({"whoami"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Exception: Not signed in (use quelvo login)\n");

    // Login reads the password once, so its input is a single line.
    run = quelvo({"login", "--email", "grace@example.com"}, "not it\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "AuthException(message: Invalid login credentials, statusCode: 400, "
                       "code: invalid_credentials)\n");

    run = quelvo({"login", "--email", "  grace@example.com "}, (password + u'\n').toUtf8());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(quelvo({"whoami"}).exitCode, 0);
}

TEST_F(CliAccount, SignupRefusals)
{
    // The second password differs by one trailing space, which shows that the two lines are
    // compared untrimmed. signup() would not do here, since it sends the same password twice.
    CliRun run = quelvo({"signup", "--email", "g@example.com", "--full-name", "G"},
                        (password + u'\n' + password + QStringLiteral(" \n")).toUtf8());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Exception: Passwords do not match\n");

    run = signup("g@example.com", {"--country", "Atlantis"});
    // Refused arguments end with 2, while the mismatch above, found only after reading the input,
    // ends with 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("unknown country \"Atlantis\" (give its --dial-code)"));

    // The same address can sign up now because neither refusal created an account; a second row
    // would also make profileRow() null.
    run = signup("g@example.com", {"--country", "Atlantis", "--dial-code", "+999", "--phone", "1"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Dial code and number are joined without a separator: "+999" and "1" give "+9991".
    EXPECT_EQ(profileRow()["phone_number"], "+9991");
    EXPECT_TRUE(profileRow()["projects"].is_number_integer());
}

TEST_F(CliAccount, ProjectsCreateUsesTheAllowance)
{
    ASSERT_EQ(signup("grace@example.com").exitCode, 0);

    for (const char *name : {"first_app", "second_app"}) {
        const CliRun run = quelvo({"projects", "create", name});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The path is the last non-empty line, whatever was printed before it.
        EXPECT_EQ(run.out.split(u'\n', Qt::SkipEmptyParts).last(), ProjectStore::projectPath(name));
    }
    // Two creations take the allowance from 2 to 0, while the analytics counter goes the other
    // way, up to 2.
    EXPECT_EQ(profileRow()["projects"], 0);
    const Json counter =
        backend.get("/rest/v1/analytics?select=value&name=eq.projects", backend.serviceKey())
            .json();
    EXPECT_EQ(counter, Json::parse(R"([{"value":2}])"));

    const CliRun refused = quelvo({"projects", "create", "third_app"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Exception: No Projects Left: You have no projects left for this month. "
                           "Please wait until next month or upgrade your plan.\n");
    EXPECT_FALSE(QFileInfo::exists(ProjectStore::projectPath("third_app")));

    ASSERT_EQ(quelvo({"logout"}).exitCode, 0);
    const CliRun signedOut = quelvo({"projects", "create", "fourth_app"});
    EXPECT_EQ(signedOut.exitCode, 1);
    EXPECT_EQ(signedOut.err, "Exception: Not signed in (use quelvo login)\n");
}

TEST_F(CliAccount, WithoutAReachableBackend)
{
    // An address without a key configures nothing.
    cli.unsetEnvironment(QStringLiteral("QUELVO_ANON_KEY"));
    CliRun run = quelvo({"whoami"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              "Exception: No backend configured: set QUELVO_BACKEND_URL and QUELVO_ANON_KEY\n");

    // The server lives just long enough to yield a port number. After the block nothing listens
    // there, so the connection is refused.
    quint16 port = 0;
    {
        RecordingServer closed;
        port = closed.port();
    }
    cli.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"),
                       QStringLiteral("http://127.0.0.1:%1").arg(port));
    // Without a key the command would stop at the configuration error checked above and never try
    // to connect.
    cli.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), QStringLiteral("anon"));
    run = quelvo({"login", "--email", "grace@example.com"}, (password + u'\n').toUtf8());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Connection refused\n");
}

} // namespace
