/*
 * Creates a project and counts it against the signed-in user's allowance. With a backend, the
 * profile is read first, a user with no projects left is refused, and only then is the project
 * made and counted. A failed profile read or decrement is printed to the console instead of
 * reaching the caller.
 */
#include "project_allowance.h"

#include "backend_session.h"

#include "backend/account_service.h"
#include "backend/usage_service.h"
#include "backend/user_profile.h"
#include "core/console.h"
#include "core/errors.h"
#include "projects/project_store.h"

QCoro::Task<> createProjectWithAllowance(QString name)
{
    if (BackendConfig::fromBuildAndEnvironment().isEmpty() && !BackendClient::instance()) {
        co_await ProjectStore::createProject(name);
        co_return;
    }
    BackendClient *client = co_await openSignedInBackendSession();

    // A profile that cannot be read leaves no allowance, as on the home screen.
    UserProfile profile;
    try {
        const auto row = co_await AccountService(client).fetchProfile(
            QStringLiteral("full_name, projects, credits"));
        // A missing row keeps the default profile, just as a failed read does, so both meet the
        // same check below.
        if (row)
            profile = UserProfile::fromRow(*row);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error fetching profile: ") + errorString(error));
    }
    if (profile.projectsLeft() <= 0)
        throw Failure(QStringLiteral("No Projects Left: You have no projects left for this month. "
                                     "Please wait until next month or upgrade your plan."));

    co_await ProjectStore::createProject(name);
    UsageService usage(client);
    try {
        // Takes the count read before the creation. A failure is only reported, since the project
        // already exists by now.
        co_await usage.decrementProjects(profile.projects);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error updating project count: ") + errorString(error));
    }
    co_await usage.incrementAnalytics(QStringLiteral("projects"));
}
