#include "package_name.h"

#include <QStringList>

#include <algorithm>

namespace {

bool isSegmentCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

} // namespace

bool isValidPackageName(const QString &packageName)
{
    const QStringList segments = packageName.split(u'.');
    if (segments.size() < 2 || segments.first().isEmpty() ||
        !(segments.first()[0] >= u'a' && segments.first()[0] <= u'z'))
        return false;
    for (const QString &segment : segments) {
        if (segment.isEmpty() || !std::all_of(segment.begin(), segment.end(), isSegmentCharacter))
            return false;
    }
    return true;
}
