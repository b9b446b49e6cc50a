#pragma once

#include "core/command_result.h"
#include "core/errors.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Binds the command runner to one project folder: the validity check before every project
// command and the texts that results and failures are shown as. Each screen owns one.
class ToolchainService
{
public:
    // Binds the service to the project's folder under the projects root.
    QCoro::Task<> setProject(QString name);

    // Raises "No project selected", "Project directory does not exist: ..." or
    // "Not a valid Flutter project: pubspec.yaml not found".
    QCoro::Task<> ensureProject() const;

    const std::optional<QString> &projectFolder() const { return m_projectFolder; }

    static QString formatResults(const QList<CommandResult> &results);
    static Failure failureError(const CommandFailure &failure, const QString &label);

private:
    std::optional<QString> m_projectFolder;
};
