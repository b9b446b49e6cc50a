/*
 * Finds where and how a permission belongs in an AndroidManifest.xml and splices it into the
 * original text. One pass of a stream reader collects a Layout; the new elements are written from
 * that Layout and inserted at its offset, so the rest of the manifest stays as it was, character
 * for character. Both held and addPermissions start from read: a manifest that does not parse
 * gives an empty list from the one and no text from the other.
 */
#include "manifest_permissions.h"

#include <QXmlStreamReader>

namespace ManifestPermissions {

namespace {

const QString kAndroidNamespace = QStringLiteral("http://schemas.android.com/apk/res/android");

bool isPermissionElement(QStringView name)
{
    return name == u"uses-permission" || name == u"uses-permission-sdk-23";
}

QString permissionName(const QXmlStreamAttributes &attributes)
{
    // Matches the attribute under whatever prefix is bound to the Android namespace. The literal
    // android:name is the fallback, and an element with neither gives an empty string.
    const QStringView value = attributes.value(kAndroidNamespace, QStringLiteral("name"));
    if (!value.isEmpty())
        return value.toString();
    return attributes.value(QStringLiteral("android:name")).toString();
}

} // namespace

std::optional<Layout> read(const QString &manifest, QString *problem)
{
    Layout layout;
    layout.lineBreak =
        manifest.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QXmlStreamReader reader(manifest);
    int depth = 0;
    bool inManifest = false;
    bool indentFound = false;
    std::optional<qsizetype> afterLastPermission;
    QString whiteSpace;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1 && reader.name() == u"manifest") {
                inManifest = true;
                // Just past the opening tag: the place for the first permission of a manifest that
                // has none.
                layout.insertAt = reader.characterOffset();
            } else if (depth == 2 && inManifest) {
                if (!indentFound) {
                    // With "\n    " before the first child, the part after the last line break is
                    // the indent, here four spaces. A child on the same line as the tag before it
                    // gives none, and the next child is tried.
                    const qsizetype lineStart = whiteSpace.lastIndexOf(u'\n');
                    if (lineStart >= 0) {
                        layout.indent = whiteSpace.mid(lineStart + 1);
                        indentFound = true;
                    }
                }
                if (isPermissionElement(reader.name()))
                    layout.declared << permissionName(reader.attributes());
            }
            whiteSpace.clear();
            break;
        case QXmlStreamReader::EndElement:
            // An element written as <... /> reports an end as well, so both forms get here. The
            // depth is still the element's own because it is lowered only afterwards, and a later
            // permission overwrites an earlier one.
            if (depth == 2 && inManifest && isPermissionElement(reader.name()))
                afterLastPermission = reader.characterOffset();
            --depth;
            whiteSpace.clear();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isWhitespace())
                whiteSpace += reader.text();
            break;
        default:
            break;
        }
    }
    // An XML error anywhere rejects the manifest, even when the layout was already complete.
    if (reader.hasError() || !inManifest) {
        if (problem) {
            *problem = reader.hasError()
                           ? QStringLiteral("AndroidManifest.xml is not valid XML (line ") +
                                 QString::number(reader.lineNumber()) + QStringLiteral(": ") +
                                 reader.errorString() + u')'
                           : QStringLiteral("AndroidManifest.xml has no manifest element");
        }
        return std::nullopt;
    }
    if (!indentFound)
        layout.indent = QStringLiteral("    ");
    if (afterLastPermission)
        layout.insertAt = *afterLastPermission;
    return layout;
}

QString element(const QString &permission, const Layout &layout)
{
    // Escapes exactly &, <, > and the double quote.
    return layout.lineBreak + layout.indent + QStringLiteral("<uses-permission android:name=\"") +
           permission.toHtmlEscaped() + QStringLiteral("\" />");
}

QStringList held(const QString &manifest, const QStringList &permissions)
{
    const std::optional<Layout> layout = read(manifest);
    QStringList found;
    for (const QString &permission : permissions) {
        if (layout && layout->declared.contains(permission))
            found << permission;
    }
    return found;
}

std::optional<QString> addPermissions(const QString &manifest, const QStringList &permissions,
                                      QString *problem)
{
    std::optional<Layout> layout = read(manifest, problem);
    if (!layout)
        return std::nullopt;
    QString added;
    for (const QString &permission : permissions) {
        if (layout->declared.contains(permission))
            continue;
        // Recorded at once, so a permission listed twice in the request is added only once.
        layout->declared << permission;
        added += element(permission, *layout);
    }
    QString text = manifest;
    // Each element brings its own leading line break, so it goes straight behind a closing > and
    // the line break already there ends it. With nothing missing, the text comes back unchanged.
    text.insert(layout->insertAt, added);
    return text;
}

} // namespace ManifestPermissions
