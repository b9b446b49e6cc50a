// A manifest and a permission (split at the first NUL byte): the element goes in once, right at
// the insertion point, the text stays as it was when it mentions the permission already, and
// without an insertion point the addition is refused.
#include "tools/manifest_permissions.h"

#include <cstdint>
#include <cstdlib>

using namespace ManifestPermissions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString manifest = QString::fromUtf8(split < 0 ? bytes : bytes.first(split));
    const QString permission = split < 0 ? QStringLiteral("android.permission.CAMERA")
                                         : QString::fromUtf8(bytes.sliced(split + 1));

    const std::optional<QString> once = addPermissions(manifest, {permission});
    const auto at = insertionPoint(manifest);
    const bool needed = !mentions(manifest, permission);
    // Refused exactly when the permission is missing and has nowhere to go.
    if (once.has_value() != (at || !needed))
        std::abort();
    if (!once)
        return 0;
    QString expected = manifest;
    if (needed)
        expected.insert(*at, element(permission));
    if (*once != expected || !mentions(*once, permission))
        std::abort();
    if (addPermissions(*once, {permission}) != once)
        std::abort();
    return 0;
}
