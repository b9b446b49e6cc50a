/*
 * Adds permissions to the Android manifest and tells which ones it already holds. Each operation
 * reads the file afresh, lets ManifestPermissions search or edit the text in memory, and writes
 * only after the edit succeeded, so a failed edit leaves the file as it was. Selected permissions
 * go straight to the edit; a typed one must first pass permissionNameProblem and the check for an
 * existing entry.
 */
#include "android_permissions.h"

#include "core/errors.h"
#include "core/files.h"
#include "manifest_permissions.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString readManifest(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("AndroidManifest.xml not found"));
    return readUtf8File(path);
}

// The text with the elements added; raises when the manifest cannot be read, so that an
// unchanged manifest is never reported as a success.
QString withPermissions(const QString &text, const QStringList &permissions)
{
    QString problem;
    auto updated = ManifestPermissions::addPermissions(text, permissions, &problem);
    if (!updated)
        throw Failure(QStringLiteral("Failed to add permission: ") + problem);
    // The move is needed because the text sits inside the optional; a plain return would copy it.
    return std::move(*updated);
}

} // namespace

QString AndroidPermissions::manifestPath() const
{
    return m_folder.filePath(QStringLiteral("android/app/src/main/AndroidManifest.xml"));
}

QStringList AndroidPermissions::heldPermissions(const QStringList &permissions) const
{
    std::optional<QString> text;
    try {
        text = readUtf8FileIfExists(manifestPath());
    } catch (const std::exception &) {
        // A manifest that cannot be read counts as holding nothing, just like a missing one; the
        // operations that add permissions raise instead.
        return {};
    }
    return text ? ManifestPermissions::held(*text, permissions) : QStringList();
}

QCoro::Task<QString> AndroidPermissions::addSelectedPermissions(QStringList permissions) const
{
    const QString path = manifestPath();
    const QString text = readManifest(path);
    const QString updated = withPermissions(text, permissions);
    // An edit that changes nothing leaves the file untouched.
    if (updated != text)
        writeUtf8FileAtomically(path, updated);
    co_return QStringLiteral("Permissions added successfully to AndroidManifest.xml");
}

std::optional<QString> AndroidPermissions::permissionNameProblem(const QString &permission)
{
    static const QString example =
        QStringLiteral(" (a permission name looks like android.permission.CAMERA or "
                       "com.vendor.permission.NAME)");
    if (permission.isEmpty())
        return QStringLiteral("Enter a permission name") + example;
    // A qualified Java name: what aapt accepts for a permission, and never markup.
    static const QRegularExpression qualified(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*){2,}$"));
    // The {2,} asks for at least three parts: android.permission.CAMERA passes, permission.CAMERA
    // does not, and no part may start with a digit.
    if (!qualified.match(permission).hasMatch())
        return QStringLiteral("Not a permission name: ") + permission + example;
    static const QString platform = QStringLiteral("android.permission.");
    // The capitals rule holds for the platform's prefix alone: android.permission.camera is
    // refused with the capital form as the hint, while com.vendor.permission.name passes.
    if (permission.startsWith(platform)) {
        const QString name = permission.mid(platform.size());
        if (name != name.toUpper())
            return QStringLiteral("Android's own permissions are written in capitals: ") +
                   platform + name.toUpper();
    }
    return std::nullopt;
}

QCoro::Task<QString> AndroidPermissions::addManualPermission(QString permission) const
{
    // Comes before the manifest is read, so a bad name is reported even in a project without one.
    if (const std::optional<QString> problem = permissionNameProblem(permission))
        throw Failure::input(*problem);
    const QString path = manifestPath();
    const QString text = readManifest(path);
    // A permission already there is a normal result, not a failure, and nothing is written.
    if (!ManifestPermissions::held(text, {permission}).isEmpty())
        co_return QStringLiteral("Permission already exists in AndroidManifest.xml");
    // withPermissions runs before the write begins, so when it raises, the file is not touched.
    writeUtf8FileAtomically(path, withPermissions(text, {permission}));
    co_return QStringLiteral("Manual permission added successfully to AndroidManifest.xml");
}
