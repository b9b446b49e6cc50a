#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Reads and replaces the version field of a project's pubspec.yaml. Runs no command.
class AppVersion
{
public:
    explicit AppVersion(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // "x.y.z+n" as the file holds it; raises "Failed to get current version: " + why.
    QCoro::Task<QString> currentVersion() const;
    // Raises on a version that is not x.y.z or a build number that is not an integer, and
    // "Failed to update version: " + why.
    QCoro::Task<QString> updateVersion(QString version, QString buildNumber) const;
    // Why these cannot be the version, before the file is read; none when they can.
    static std::optional<QString> versionProblem(const QString &version,
                                                 const QString &buildNumber);

private:
    ProjectFolder m_folder;
};
