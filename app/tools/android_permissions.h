#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Adds uses-permission elements to a project's Android manifest. Runs no command; the project
// check (ToolchainService::checkProject) comes first.
class AndroidPermissions
{
public:
    static QString manifestPath(const QString &projectFolder);

    // Raises "AndroidManifest.xml not found", and "Failed to add permission" when a permission
    // has no place to go (no manifest tag); permissions already mentioned are skipped.
    static QCoro::Task<QString> addSelectedPermissions(QString projectFolder,
                                                       QStringList permissions);
    // Returns "Permission already exists in AndroidManifest.xml" as a normal result, with nothing
    // written; raises as above.
    static QCoro::Task<QString> addManualPermission(QString projectFolder, QString permission);
};
