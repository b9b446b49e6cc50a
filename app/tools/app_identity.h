#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The app's display name and its package name: each adds a tool package to the project and runs
// it. Every operation copies the folder before its first suspension, so the object may go while
// one runs.
class AppIdentity
{
public:
    explicit AppIdentity(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // Raises "App name cannot be empty", and "Failed to change app name" with the failed command.
    QCoro::Task<QString> renameApp(QString name) const;
    // Raises "Invalid package name format: " + the name, and "Failed to change package name" with
    // the failed command or with the tool's own "ERROR::" lines (a failure of the machine).
    QCoro::Task<QString> changePackageName(QString packageName) const;

    // Why a name cannot be used, before anything runs; none when it can.
    static std::optional<QString> appNameProblem(const QString &name);
    static std::optional<QString> packageNameProblem(const QString &packageName);

private:
    ProjectFolder m_folder;
};
