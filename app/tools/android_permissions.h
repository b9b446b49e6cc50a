#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// Adds uses-permission elements to a project's Android manifest. Runs no command.
class AndroidPermissions
{
public:
    explicit AndroidPermissions(ProjectFolder folder) : m_folder(std::move(folder)) {}

    QString manifestPath() const;

    // The permissions among these that the manifest declares, by name, as the additions skip
    // them; none when there is no manifest or it cannot be read.
    QStringList heldPermissions(const QStringList &permissions) const;

    // Adds in the given order after the manifest's own, indented as its elements are. Raises
    // "AndroidManifest.xml not found", and "Failed to add permission: " + why when the manifest
    // cannot be read as XML; permissions it declares are skipped.
    QCoro::Task<QString> addSelectedPermissions(QStringList permissions) const;
    // Returns "Permission already exists in AndroidManifest.xml" as a normal result, with nothing
    // written; raises as above, and with permissionNameProblem's reason as the input's failure.
    QCoro::Task<QString> addManualPermission(QString permission) const;

    // Why this text is not a permission name (`android.permission.CAMERA`, a vendor's
    // `com.vendor.permission.NAME`), or none when it is one.
    static std::optional<QString> permissionNameProblem(const QString &permission);

private:
    ProjectFolder m_folder;
};
