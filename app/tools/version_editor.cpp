/*
 * Reading and replacing share one scanner, so the span that is reported is also the span that gets
 * replaced. The scanner returns offsets into the caller's text, and what lies outside them is
 * copied through unchanged. Neither validity check is called by the replacement, which inserts its
 * argument as given, so a caller has to check the parts first.
 */
#include "version_editor.h"

#include "pattern_characters.h"

#include <QStringList>

namespace VersionEditor {

namespace {

struct Field
{
    qsizetype start; // of "version:"
    qsizetype valueStart;
    qsizetype end;
};

qsizetype skipWhile(QStringView text, qsizetype at, bool (*accept)(QChar))
{
    while (at < text.size() && accept(text[at]))
        ++at;
    return at;
}

bool isVersionCharacter(QChar c)
{
    return isPatternDigit(c) || c == u'.';
}

// First match of version:\s*([\d\.]+\+[\d]+). No backtracking is needed: each part's class
// excludes the first character of the part after it.
std::optional<Field> findField(QStringView text)
{
    static const QString key = QStringLiteral("version:");
    // A candidate without a build number, such as "version: 1.2.0", is passed over and a later one
    // can still match.
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1)) {
        const qsizetype valueStart = skipWhile(text, at + key.size(), isPatternSpace);
        const qsizetype plus = skipWhile(text, valueStart, isVersionCharacter);
        if (plus == valueStart || plus >= text.size() || text[plus] != u'+')
            continue;
        const qsizetype end = skipWhile(text, plus + 1, isPatternDigit);
        if (end == plus + 1)
            continue;
        // For "version: 1.2.3+4" this is {0, 9, 16}.
        return Field{at, valueStart, end};
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> find(const QString &pubspec)
{
    const auto field = findField(pubspec);
    if (!field)
        return std::nullopt;
    return pubspec.sliced(field->valueStart, field->end - field->valueStart);
}

std::optional<QString> replace(const QString &pubspec, const QString &version)
{
    const auto field = findField(pubspec);
    if (!field)
        return std::nullopt;
    QString text = pubspec;
    // The span starts at the key, so the white space after the colon becomes one blank.
    text.replace(field->start, field->end - field->start, QStringLiteral("version: ") + version);
    return text;
}

bool isValidVersion(const QString &version)
{
    const QStringList parts = version.split(u'.');
    if (parts.size() != 3)
        return false;
    for (const QString &part : parts) {
        // split keeps empty parts: "1..2" has three and fails here.
        if (part.isEmpty() || skipWhile(part, 0, isPatternDigit) != part.size())
            return false;
    }
    return true;
}

bool isValidBuildNumber(const QString &buildNumber)
{
    // An empty text would pass the digit scan, since 0 equals its size.
    return !buildNumber.isEmpty() &&
           skipWhile(buildNumber, 0, isPatternDigit) == buildNumber.size();
}

} // namespace VersionEditor
