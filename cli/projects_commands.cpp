#include "cli.h"
#include "project_allowance.h"

#include "projects/project_store.h"

namespace {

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
        co_await createProjectWithAllowance(name);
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
