// A manifest and a permission (split at the first NUL byte): a manifest that reads gets the
// element once, right at its insertion point, keeps its text when it declares the permission
// already, reads again declaring it, and a second addition changes nothing. A manifest that does
// not read is refused with a reason.
#include "tools/manifest_permissions.h"

#include <QXmlStreamReader>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace ManifestPermissions;

namespace {

// Permissions come from the program's own lists: package-like names.
bool isPlainName(const QString &permission)
{
    if (permission.isEmpty())
        return false;
    for (const QChar c : permission) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'_')
            return false;
    }
    return true;
}

// Whether the root element binds the android prefix, as every real manifest does: only then is
// an element naming android:name well-formed.
bool bindsAndroidPrefix(const QString &manifest)
{
    QXmlStreamReader reader(manifest);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            for (const QXmlStreamNamespaceDeclaration &declaration :
                 reader.namespaceDeclarations()) {
                if (declaration.prefix() == u"android")
                    return true;
            }
            return false;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString manifest = QString::fromUtf8(split < 0 ? bytes : bytes.first(split));
    const QString permission = split < 0 ? QStringLiteral("android.permission.CAMERA")
                                         : QString::fromUtf8(bytes.sliced(split + 1));
    if (!isPlainName(permission))
        return 0;

    QString problem;
    const std::optional<Layout> layout = read(manifest, &problem);
    const std::optional<QString> once = addPermissions(manifest, {permission}, &problem);
    if (once.has_value() != layout.has_value() || (!once && problem.isEmpty()))
        std::abort();
    if (!once)
        return 0;
    const bool declared = layout->declared.contains(permission);
    if (held(manifest, {permission}) != (declared ? QStringList{permission} : QStringList{}))
        std::abort();
    QString expected = manifest;
    if (!declared)
        expected.insert(layout->insertAt, element(permission, *layout));
    if (*once != expected)
        std::abort();
    // Read again, it declares the permission (once, unless it did more often before).
    if (!bindsAndroidPrefix(manifest))
        return 0;
    const std::optional<Layout> again = read(*once);
    if (!again || !again->declared.contains(permission) ||
        again->declared.count(permission) !=
            std::max<qsizetype>(1, layout->declared.count(permission)))
        std::abort();
    if (addPermissions(*once, {permission}) != once)
        std::abort();
    return 0;
}
