#include "manifest_permissions.h"

namespace ManifestPermissions {

std::optional<qsizetype> insertionPoint(const QString &manifest)
{
    const qsizetype tag = manifest.indexOf(QStringLiteral("<manifest"));
    if (tag < 0)
        return std::nullopt;
    const qsizetype close = manifest.indexOf(u'>', tag);
    if (close < 0)
        return std::nullopt;
    return close + 1;
}

QString element(const QString &permission)
{
    // Escapes exactly &, <, > and the double quote.
    return QStringLiteral("\n    <uses-permission android:name=\"") + permission.toHtmlEscaped() +
           QStringLiteral("\" />");
}

bool mentions(const QString &manifest, const QString &permission)
{
    // The escaped form too: otherwise a permission holding "&" would be added again on every run.
    return manifest.contains(permission) || manifest.contains(permission.toHtmlEscaped());
}

std::optional<QString> addPermissions(const QString &manifest, const QStringList &permissions)
{
    QString text = manifest;
    for (const QString &permission : permissions) {
        if (mentions(text, permission))
            continue;
        const auto at = insertionPoint(text);
        if (!at)
            return std::nullopt;
        text.insert(*at, element(permission));
    }
    return text;
}

} // namespace ManifestPermissions
