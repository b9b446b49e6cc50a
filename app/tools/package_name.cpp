/*
 * Checks the form of an Android application id and reads the current one from a project's build
 * script. The reading is a plain text search, not a parse of the script, and its result does not
 * go through the check, so a caller that needs a valid id has to call both.
 */
#include "package_name.h"

#include "core/files.h"

#include <QFileInfo>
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
    // The split keeps empty parts, so com..app and com.app. each hold an empty segment and fail
    // below.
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

std::optional<QString> readPackageName(const ProjectFolder &folder)
{
    QString script = folder.filePath(QStringLiteral("android/app/build.gradle"));
    if (!QFileInfo(script).isFile())
        script += QStringLiteral(".kts");
    std::optional<QString> text;
    try {
        text = readUtf8FileIfExists(script);
    } catch (const std::exception &) {
        // A script that exists but cannot be read counts as one without an id.
        return std::nullopt;
    }
    if (!text)
        return std::nullopt;
    // Groovy writes `applicationId "id"`, Kotlin `applicationId = "id"`; the first one that
    // reads so counts, as the package tool takes it.
    const QString key = QStringLiteral("applicationId");
    for (qsizetype at = text->indexOf(key); at >= 0; at = text->indexOf(key, at + 1)) {
        // At least one space, tab or equals sign must follow the key. That rules out
        // applicationIdSuffix ".debug", where an S comes next.
        qsizetype quote = at + key.size();
        while (quote < text->size() &&
               (text->at(quote) == u' ' || text->at(quote) == u'\t' || text->at(quote) == u'='))
            ++quote;
        if (quote == at + key.size() || quote >= text->size() ||
            (text->at(quote) != u'"' && text->at(quote) != u'\''))
            continue;
        qsizetype close = quote + 1;
        while (close < text->size() && text->at(close) != text->at(quote) &&
               text->at(close) != u'\n')
            ++close;
        // An empty literal, or one not closed by the same quote on its line, is passed over and
        // the search goes on.
        if (close == quote + 1 || close >= text->size() || text->at(close) != text->at(quote))
            continue;
        return text->mid(quote + 1, close - quote - 1);
    }
    return std::nullopt;
}
