#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Adds uses-permission elements to a project's Android manifest. Runs no command.
class AndroidPermissions
{
public:
    explicit AndroidPermissions(ProjectFolder folder) : m_folder(std::move(folder)) {}

    QString manifestPath() const;

    // The permissions among these that the manifest already holds, by the test that makes the
    // additions skip them; none when there is no manifest or it cannot be read.
    QStringList heldPermissions(const QStringList &permissions) const;

    // Raises "AndroidManifest.xml not found", and "Failed to add permission" when a permission
    // has no place to go (no manifest tag); permissions already mentioned are skipped.
    QCoro::Task<QString> addSelectedPermissions(QStringList permissions) const;
    // Returns "Permission already exists in AndroidManifest.xml" as a normal result, with nothing
    // written; raises as above.
    QCoro::Task<QString> addManualPermission(QString permission) const;

private:
    ProjectFolder m_folder;
};
