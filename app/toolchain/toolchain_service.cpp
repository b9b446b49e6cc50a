#include "toolchain_service.h"

#include "build_target.h"
#include "command_runner.h"
#include "core/text.h"
#include "run_device.h"

#include <QDir>
#include <QStringList>

QString ToolchainService::formatResults(const QList<CommandResult> &results)
{
    QString text;
    for (const CommandResult &result : results) {
        text += QStringLiteral("Command: ") + result.command + u'\n';
        if (!result.stdoutBytes.isEmpty())
            text += QStringLiteral("Stdout:\n") + result.stdoutText() + u'\n';
        if (!result.stderrBytes.isEmpty())
            text += QStringLiteral("Stderr:\n") + result.stderrText() + u'\n';
    }
    return trim(text);
}

Failure ToolchainService::failureError(const CommandFailure &failure, const QString &label)
{
    if (!failure.result)
        return Failure(label + QStringLiteral(": ") + failure.message);
    const CommandResult &result = *failure.result;
    return Failure(label + QStringLiteral(":\nCommand: ") + result.command +
                   QStringLiteral("\nExit code: ") + QString::number(result.exitCode) +
                   QStringLiteral("\nStderr: ") + result.stderrText() + u'\n');
}

QCoro::Task<QString> ToolchainService::runApp(QString device) const
{
    const ProjectFolder project = m_folder;
    const RunDevice row = requireRunDevice(device);
    QList<CommandResult> results;
    try {
        // Returns only when the launched app has been closed.
        results = co_await CommandRunner::run(row.command, project);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, row.failureLabel);
    }
    co_return formatResults(results) + row.successLine;
}

QCoro::Task<QString> ToolchainService::build(QString target) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    const auto row = findBuildTarget(target);
    if (!row)
        throw Failure(QStringLiteral("Invalid build target: ") + target);
    QList<CommandResult> results;
    try {
        results = co_await CommandRunner::run(row->command, project);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, QStringLiteral("Build failed"));
    }
    // The SDK's own output names the artefact too; this line is where it lands, not a check.
    co_return formatResults(results) + QStringLiteral("\nApp built successfully for ") + target +
        QStringLiteral(" at ") + QDir::toNativeSeparators(folder + u'/' + row->artefactPath);
}
