// createProjectWithAllowance, the one creation of the home screen and the CLI: the stored
// allowance decides, and only a created project lowers it and counts.

#include "projects/project_allowance.h"
#include "projects/project_store.h"
#include "support/client_harness.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/recording_server.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class ProjectAllowanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const Json session = backend.createUser("ada@example.com", "secret");
        // The id is needed later to set and read this user's profile row directly.
        userId = toQString(session["user"]["id"].get<std::string>());
        await(harness.client()->signInWithPassword("ada@example.com", "secret"));
    }

    Json storedProjects() const
    {
        // Reads with the service key straight from the backend instead of through the signed-in
        // client, so it shows what is stored and not what the program believes. A missing row
        // raises at at(0).
        return backend
            .get("/rest/v1/profiles?select=projects&id=eq." + userId, backend.serviceKey())
            .json()
            .at(0)
            .at("projects");
    }

    Json counter() const
    {
        const Json rows =
            backend.get("/rest/v1/analytics?select=value&name=eq.projects", backend.serviceKey())
                .json();
        // No row yet gives a null value, which is different from a counter that stands at 0.
        return rows.empty() ? Json() : rows[0]["value"];
    }

    LocalBackend backend;
    // Takes its config from `backend`, so it must be declared after it. It is also destroyed
    // first, while the server is still there.
    ClientHarness harness{backend.config()};
    FakeSdk sdk;
    QString userId;
};

TEST_F(ProjectAllowanceTest, OnlyACreatedProjectLowersTheAllowanceAndCounts)
{
    struct Case
    {
        const char *title;
        int stored;          // the allowance in the backend before
        bool sdkFails;       // `flutter create` ends with an error
        bool existsAlready;  // a project of the name is there before
        QString failure;     // what the creation raises; empty when it succeeds
        int storedAfter;     // the allowance in the backend after
        bool flutterCreates; // `flutter create` ran
    };
    const QString noneLeft = QStringLiteral(
        "Exception: No Projects Left: You have no projects left for this month. Please wait until "
        "next month or upgrade your plan.");
    // From 2 left, a success stores 1. With 0 left or a taken name the refusal comes before
    // `flutter create` is run; with a failing SDK it did run, but the stored 2 is not touched.
    const Case cases[] = {
        {"one of two left", 2, false, false, {}, 1, true},
        {"none left", 0, false, false, noneLeft, 0, false},
        {"the name is taken", 2, false, true, QStringLiteral("Exception: Project already exists"),
         2, false},
        {"the SDK fails", 2, true, false, QString(), 2, true},
    };
    int counted = 0;
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // Names run from app_0 to app_3, so a project left by an earlier case cannot make a later
        // one fail as already existing.
        const QString name = QStringLiteral("app_%1").arg(index++);
        backend.setProfile(userId, Json{{"projects", c.stored}});
        // Made directly through ProjectStore, which goes past the allowance and the counter, so
        // the numbers checked below are not disturbed.
        if (c.existsAlready)
            await(ProjectStore::createProject(name));
        if (c.sdkFails)
            sdk.failOn(QStringLiteral("create"), 1, QStringLiteral("no space left"));
        // Cleared after the preparation, so that the calls checked below come from the creation
        // under test.
        sdk.clearLog();

        std::optional<CreatedProject> created;
        QString failure;
        try {
            created = await(createProjectWithAllowance(name, harness.client()));
        } catch (const std::exception &error) {
            failure = errorString(error);
        }
        // Ends the failure before anything is checked, so that it cannot carry over into a later
        // case.
        sdk.stopFailing();

        // For the SDK failure just the beginning of the message is fixed; the case's own empty
        // `failure` is not used there.
        if (c.sdkFails)
            EXPECT_TRUE(failure.startsWith(QStringLiteral("Exception: Failed to create project: ")))
                << failure.toStdString();
        else
            EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(!sdk.calls().isEmpty(), c.flutterCreates);
        EXPECT_EQ(storedProjects(), c.storedAfter);
        if (created) {
            EXPECT_EQ(created->projectsLeft, c.storedAfter);
            EXPECT_EQ(created->allowanceNotice(), std::nullopt);
            EXPECT_TRUE(QFileInfo::exists(ProjectStore::projectPath(name)));
            ++counted;
        }
        // The counter has no row until the first success. After "one of two left" it is 1 and must
        // stay 1 through the three failures that follow.
        EXPECT_EQ(counter(), counted == 0 ? Json() : Json(counted));
    }
    EXPECT_EQ(counted, 1);
}

// A backend that takes the read but refuses the write: the project stays, is counted, and the
// refusal comes back for the caller to tell.
TEST(ProjectAllowanceRefusedWrite, KeepsTheProjectCountsItAndReturnsTheFailure)
{
    FakeSdk sdk;
    RecordingServer server;
    server.setHandler([](const RecordedRequest &request) {
        if (request.path == "/auth/v1/token")
            return CannedResponse::signedIn();
        if (request.path == "/rest/v1/profiles" && request.method == "GET")
            return CannedResponse::json(200, QByteArray(R"([{"projects":3}])"));
        // Reached by writes only, since the GET of the same path was answered above; swapping the
        // two would refuse the read as well.
        if (request.path == "/rest/v1/profiles")
            return CannedResponse::json(
                403, Json{{"code", "42501"}, {"message", "permission denied for table profiles"}});
        // An empty list means that no counter exists yet, so counting the project shows up as a
        // POST, which is what is counted at the end.
        if (request.path == "/rest/v1/analytics" && request.method == "GET")
            return CannedResponse::json(200, QByteArray("[]"));
        return CannedResponse::text(201, "");
    });
    ClientHarness harness{{server.baseUrl(), QStringLiteral("anon")}};
    await(harness.client()->signInWithPassword("a@b.c", "x"));

    // Returns normally although the write was refused: the project is already on disk, so the
    // failure is handed back as a notice and not raised.
    const CreatedProject created =
        await(createProjectWithAllowance(QStringLiteral("kept"), harness.client()));
    EXPECT_TRUE(QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("kept"))));
    // The new allowance was not stored, so no number is claimed for it; the read value of 3 is not
    // passed off as current.
    EXPECT_EQ(created.projectsLeft, std::nullopt);
    ASSERT_TRUE(created.allowanceNotice());
    EXPECT_TRUE(
        created.allowanceNotice()->startsWith(QStringLiteral("Error updating project count: ")))
        << created.allowanceNotice()->toStdString();
    EXPECT_TRUE(created.allowanceNotice()->contains(QStringLiteral("permission denied")));
    int counts = 0;
    // The GET that looks for the counter has the same path, so the method has to be checked too.
    for (const RecordedRequest &request : server.requests())
        counts += request.path == "/rest/v1/analytics" && request.method == "POST" ? 1 : 0;
    EXPECT_EQ(counts, 1);
}

} // namespace
