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

    // Raises "AndroidManifest.xml not found"; permissions already mentioned are skipped.
    static QCoro::Task<QString> addSelectedPermissions(QString projectFolder, QStringList permissions);
    // Returns "Permission already exists in AndroidManifest.xml" or "Failed to add permission"
    // as normal results, with nothing written.
    static QCoro::Task<QString> addManualPermission(QString projectFolder, QString permission);
};
