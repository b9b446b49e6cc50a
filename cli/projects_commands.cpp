/*
 * Handles the "projects" command: the first word picks list, create or delete, and any other word
 * throws a UsageError. Each branch takes its words and refuses leftovers before it touches the
 * store, so a command with extra words changes nothing. Creation goes through the allowance when
 * there is a backend and straight to the store otherwise.
 */
#include "backend_session.h"
#include "cli.h"
#include "interrupt.h"

#include "core/console.h"
#include "projects/project_allowance.h"
#include "projects/project_store.h"

namespace {

// As the home screen does; without a backend (none configured, none running) there is no
// allowance to keep and the project is simply created.
QCoro::Task<> createProject(QString name)
{
    // A client that already runs counts as a backend even when the configuration is empty, so both
    // must be absent to skip the allowance.
    if (BackendConfig::fromBuildAndEnvironment().isEmpty() && !BackendClient::instance()) {
        co_await ProjectStore::createProject(name);
        co_return;
    }
    BackendClient *client = co_await openSignedInBackendSession();
    const CreatedProject created =
        co_await createProjectWithAllowance(name, client, Interrupt::newControl());
    // The notice comes after the creation has succeeded and does not stop the command: the path is
    // still printed and the exit code stays 0.
    if (const std::optional<QString> notice = created.allowanceNotice())
        consoleLine(*notice);
}

QCoro::Task<int> projects(QStringList arguments)
{
    const QString action = takeWord(arguments, QStringLiteral("list, create or delete"));
    if (action == u"list") {
        expectNoMoreArguments(arguments);
        const QStringList names = co_await ProjectStore::listProjects();
        for (const QString &name : names)
            printLine(name);
        co_return 0;
    }
    if (action == u"create") {
        const QString name = takeWord(arguments, QStringLiteral("NAME"));
        expectNoMoreArguments(arguments);
        co_await createProject(name);
        printLine(ProjectStore::projectPath(name));
        co_return 0;
    }
    if (action == u"delete") {
        const QString name = takeWord(arguments, QStringLiteral("NAME"));
        expectNoMoreArguments(arguments);
        co_await ProjectStore::deleteProject(name);
        co_return 0;
    }
    throw UsageError(QStringLiteral("unknown projects action: ") + action);
}

const CliRegistration registration{"projects", &projects};

} // namespace
