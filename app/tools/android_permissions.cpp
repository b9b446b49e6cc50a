#include "android_permissions.h"

#include "core/errors.h"
#include "core/files.h"
#include "manifest_permissions.h"

#include <QFileInfo>

namespace {

QString readManifest(const QString &path)
{
    if (!QFileInfo(path).isFile())
        throw Failure(QStringLiteral("AndroidManifest.xml not found"));
    return readUtf8File(path);
}

// The text with the elements added; raises when one has nowhere to go, so that an unchanged
// manifest is never reported as a success.
QString withPermissions(const QString &text, const QStringList &permissions)
{
    auto updated = ManifestPermissions::addPermissions(text, permissions);
    if (!updated)
        throw Failure(QStringLiteral("Failed to add permission"));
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
        return {};
    }
    QStringList held;
    for (const QString &permission : permissions) {
        if (text && ManifestPermissions::mentions(*text, permission))
            held << permission;
    }
    return held;
}

QCoro::Task<QString> AndroidPermissions::addSelectedPermissions(QStringList permissions) const
{
    const QString path = manifestPath();
    const QString text = readManifest(path);
    const QString updated = withPermissions(text, permissions);
    if (updated != text)
        writeUtf8FileAtomically(path, updated);
    co_return QStringLiteral("Permissions added successfully to AndroidManifest.xml");
}

QCoro::Task<QString> AndroidPermissions::addManualPermission(QString permission) const
{
    const QString path = manifestPath();
    const QString text = readManifest(path);
    if (ManifestPermissions::mentions(text, permission))
        co_return QStringLiteral("Permission already exists in AndroidManifest.xml");
    writeUtf8FileAtomically(path, withPermissions(text, {permission}));
    co_return QStringLiteral("Manual permission added successfully to AndroidManifest.xml");
}
