// `quelvo run`, `quelvo build` and `quelvo tool`: the workspace's run, build and project tools
// over the same services.
#include "backend_session.h"
#include "cli.h"
#include "cli_workspace.h"

#include "projects/project_store.h"
#include "toolchain/run_device.h"
#include "tools/project_tools.h"

#include <utility>

namespace {

// The repair loop asks the model, and a build is counted: both need the backend.
QCoro::Task<> openBackendFor(bool autoSolve)
{
    if (autoSolve)
        co_await openBackendSession();
}

QCoro::Task<int> run(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString device = takeRequiredOption(arguments, QStringLiteral("--device"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    co_await openBackendFor(autoSolve);
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().runApp(device);
    co_return workspace.finish(outcome);
}

// The devices `run` takes here, one a line: the id, then its name. Flutter has Edge only on
// Windows, and a desktop only for the system it runs on.
QCoro::Task<int> devices(QStringList arguments)
{
    expectNoMoreArguments(arguments);
    for (const RunDevice &device : runDevices())
        printLine(device.id + QStringLiteral("  ") + device.name);
    co_return 0;
}

QCoro::Task<int> build(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString target = takeWord(arguments, QStringLiteral("apk, web or appbundle"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    expectNoMoreArguments(arguments);
    co_await openBackendSession();
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().build(target);
    co_return workspace.finish(outcome);
}

// The command line's reading of a tool's words, for the tool's own parser.
class CliToolArguments : public ToolArguments
{
public:
    explicit CliToolArguments(QStringList &arguments) : m_arguments(arguments) {}

    QString word(const QString &what) override { return takeWord(m_arguments, what); }
    QStringList words(const QString &what) override
    {
        if (m_arguments.isEmpty())
            throw UsageError(QStringLiteral("missing ") + what);
        return std::exchange(m_arguments, {});
    }
    std::optional<QString> option(const QString &name) override
    {
        return takeOption(m_arguments, name);
    }
    QString requiredOption(const QString &name) override
    {
        return takeRequiredOption(m_arguments, name);
    }
    bool flag(const QString &name) override { return takeFlag(m_arguments, name); }
    void expectEnd() override { expectNoMoreArguments(m_arguments); }
    QString secretLine() override { return readStandardInputLine(); }
    [[noreturn]] void refuse(const QString &message) override { throw UsageError(message); }

private:
    QStringList &m_arguments;
};

// What the tool would change, as the project holds it: reading writes nothing, so it is not an
// operation of the workspace.
QCoro::Task<int> printCurrent(QString name, const ProjectTool *entry)
{
    QCoro::Task<QString> reading = entry->current(ProjectStore::projectFolder(name));
    const QString current = co_await std::move(reading);
    printLine(current);
    co_return 0;
}

// Each tool takes its own words after the tool's name; the project is checked only once they
// are right, when the operation starts.
QCoro::Task<int> tool(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    const QString which = takeWord(arguments, QStringLiteral("tool"));
    const bool autoSolve = takeFlag(arguments, QStringLiteral("--auto-solve"));
    const ProjectTool *entry = ProjectTools::named(which);
    if (!entry)
        throw UsageError(QStringLiteral("unknown tool: ") + which);
    CliToolArguments words(arguments);
    const std::optional<ProjectToolValues> values = entry->parse(words);
    if (!values) {
        const int code = co_await printCurrent(name, entry);
        co_return code;
    }
    const QString label = entry->label;
    WorkspaceSession::ToolAction action = entry->action(*values);
    co_await openBackendFor(autoSolve);
    CliWorkspace workspace(name, autoSolve);
    const OperationOutcome outcome = co_await workspace.session().runTool(label, std::move(action));
    co_return workspace.finish(outcome);
}

const CliRegistration runRegistration{"run", &run};
const CliRegistration devicesRegistration{"devices", &devices};
const CliRegistration buildRegistration{"build", &build};
const CliRegistration toolRegistration{"tool", &tool};

} // namespace
