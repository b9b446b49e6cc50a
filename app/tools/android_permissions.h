#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Adds uses-permission elements to a project's Android manifest. Works on the project folder as
// it is: no project check and no command.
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
