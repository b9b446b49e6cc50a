/*
 * Creates a project against a monthly allowance: the count is read first, the project created next
 * and the count lowered after that, so a creation that throws costs nothing.
 */
#include "projects/project_allowance.h"

#include "backend/usage_service.h"
#include "projects/project_store.h"

NoProjectsLeft::NoProjectsLeft() : Failure(title() + QStringLiteral(": ") + text()) {}

QString NoProjectsLeft::title()
{
    return QStringLiteral("No Projects Left");
}

QString NoProjectsLeft::text()
{
    return QStringLiteral("You have no projects left for this month. Please wait until next month "
                          "or upgrade your plan.");
}

std::optional<QString> CreatedProject::allowanceNotice() const
{
    if (!allowanceFailure)
        return std::nullopt;
    return QStringLiteral("Error updating project count: ") + *allowanceFailure;
}

QCoro::Task<CreatedProject> createProjectWithAllowance(QString name, BackendClient *client,
                                                       OperationControlPointer control)
{
    UsageService usage(client);
    const qint64 left = co_await usage.projectsLeft();
    if (left <= 0)
        throw NoProjectsLeft();
    co_await ProjectStore::createProject(name, control);

    CreatedProject created;
    // The project exists by now, so a failure here is stored in the result, for allowanceNotice()
    // to word, instead of being thrown.
    try {
        const std::optional<qint64> lowered = co_await usage.decrementProjects(left);
        created.projectsLeft = lowered;
    } catch (const std::exception &error) {
        created.allowanceFailure = errorString(error);
    }
    // Also reached when lowering the allowance failed, since the project was created either way.
    co_await usage.incrementAnalytics(QStringLiteral("projects"));
    co_return created;
}
