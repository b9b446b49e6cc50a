#include "toolchain_service.h"

#include "core/text.h"
#include "projects/project_store.h"

#include <QFileInfo>

QCoro::Task<> ToolchainService::setProject(QString name)
{
    // A refused name unbinds: later operations must not act on the project bound before.
    m_projectFolder.reset();
    m_projectFolder = ProjectStore::checkedProjectPath(name);
    co_return;
}

QCoro::Task<> ToolchainService::ensureProject() const
{
    checkProject(m_projectFolder);
    co_return;
}

QString ToolchainService::checkProject(const std::optional<QString> &folder)
{
    if (!folder)
        throw Failure(QStringLiteral("No project selected"));
    if (!QFileInfo(*folder).isDir())
        throw Failure(QStringLiteral("Project directory does not exist: ") + *folder);
    if (!QFileInfo::exists(*folder + QStringLiteral("/pubspec.yaml")))
        throw Failure(QStringLiteral("Not a valid Flutter project: pubspec.yaml not found"));
    return *folder;
}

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
