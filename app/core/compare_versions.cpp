/*
 * Orders dotted version numbers, giving 1, -1 or 0. Both texts are parsed in full first, so a bad
 * part raises FormatError even where an earlier part would have decided.
 */
#include "core/compare_versions.h"

#include "core/errors.h"

#include <QList>

namespace {

QList<qlonglong> versionParts(const QString &version)
{
    QList<qlonglong> parts;
    for (const QString &part : version.split(u'.')) {
        bool ok = false;
        const qlonglong number = part.toLongLong(&ok, 10);
        // Empty parts fail too, as in "1..2" or an empty version.
        if (!ok)
            throw FormatError(
                QStringLiteral("Invalid version number \"%1\" in \"%2\"").arg(part, version));
        parts.append(number);
    }
    return parts;
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    const QList<qlonglong> left = versionParts(a);
    const QList<qlonglong> right = versionParts(b);
    for (qsizetype i = 0; i < std::min(left.size(), right.size()); ++i) {
        // Compared as numbers, so 1.10 is above 1.9.
        if (left[i] != right[i])
            return left[i] > right[i] ? 1 : -1;
    }
    // With equal leading parts the longer version wins: 1.2.0 is above 1.2.
    if (left.size() != right.size())
        return left.size() > right.size() ? 1 : -1;
    return 0;
}
