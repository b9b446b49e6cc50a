// A manifest and a permission (split at the first NUL byte): the element goes in once, right at
// the insertion point, or the text stays as it was.
#include "tools/manifest_permissions.h"

#include <cstdint>
#include <cstdlib>

using namespace ManifestPermissions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString manifest = QString::fromUtf8(split < 0 ? bytes : bytes.first(split));
    const QString permission = split < 0 ? QStringLiteral("android.permission.CAMERA") : QString::fromUtf8(bytes.sliced(split + 1));

    const QString once = addPermissions(manifest, {permission});
    const auto at = insertionPoint(manifest);
    QString expected = manifest;
    if (!mentions(manifest, permission) && at)
        expected.insert(*at, element(permission));
    if (once != expected)
        std::abort();
    if (at && !mentions(once, permission))
        std::abort();
    if (addPermissions(once, {permission}) != once)
        std::abort();
    return 0;
}
