#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The app's display name and its package name. The name: adds the rename_app tool package to the
// project and runs it. The package name: edits the store identity in the project's files
// (PackageIdentity). Every operation copies the folder before its first suspension, so the object
// may go while one runs.
class AppIdentity
{
public:
    explicit AppIdentity(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // Raises "App name cannot be empty", and "Failed to change app name" with the failed command.
    QCoro::Task<QString> renameApp(QString name) const;
    // Raises "Invalid package name format: " + the name, PackageIdentity's refusals, and "Failed
    // to change package name: " + the error when a file cannot be written (nothing changed then).
    QCoro::Task<QString> changePackageName(QString packageName) const;

    // Why a name cannot be used, before anything runs; none when it can.
    static std::optional<QString> appNameProblem(const QString &name);
    static std::optional<QString> packageNameProblem(const QString &packageName);

private:
    ProjectFolder m_folder;
};
