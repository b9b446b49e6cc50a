#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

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

private:
    ProjectFolder m_folder;
};
