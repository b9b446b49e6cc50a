#include "android_permissions.h"

#include "core/errors.h"
#include "core/files.h"
#include "manifest_permissions.h"
#include "toolchain/toolchain_service.h"

#include <QFileInfo>

namespace {

QString readManifest(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("AndroidManifest.xml not found"));
    return readUtf8File(path);
}

} // namespace

QString AndroidPermissions::manifestPath(const QString &projectFolder)
{
    return projectFolder + QStringLiteral("/android/app/src/main/AndroidManifest.xml");
}

QCoro::Task<QString> AndroidPermissions::addSelectedPermissions(QString projectFolder, QStringList permissions)
{
    ToolchainService::checkProject(projectFolder);
    const QString path = manifestPath(projectFolder);
    const QString text = readManifest(path);
    const QString updated = ManifestPermissions::addPermissions(text, permissions);
    if (updated != text)
        writeUtf8FileAtomically(path, updated);
    co_return QStringLiteral("Permissions added successfully to AndroidManifest.xml");
}

QCoro::Task<QString> AndroidPermissions::addManualPermission(QString projectFolder, QString permission)
{
    ToolchainService::checkProject(projectFolder);
    const QString path = manifestPath(projectFolder);
    QString text = readManifest(path);
    if (ManifestPermissions::mentions(text, permission))
        co_return QStringLiteral("Permission already exists in AndroidManifest.xml");
    const auto at = ManifestPermissions::insertionPoint(text);
    if (!at)
        co_return QStringLiteral("Failed to add permission");
    text.insert(*at, ManifestPermissions::element(permission));
    writeUtf8FileAtomically(path, text);
    co_return QStringLiteral("Manual permission added successfully to AndroidManifest.xml");
}
