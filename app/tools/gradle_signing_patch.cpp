#include "gradle_signing_patch.h"

#include "core/errors.h"
#include "pattern_characters.h"

#include <algorithm>
#include <optional>

namespace GradleSigningPatch {

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && isPatternSpace(text[at]))
        ++at;
    return at;
}

bool StatementScanner::word(QStringView word, bool spaceRequired)
{
    const qsizetype after = skipSpaces(m_text, m_at);
    if ((spaceRequired && after == m_at) || !m_text.sliced(after).startsWith(word))
        return false;
    m_at = after + word.size();
    return true;
}

bool StatementScanner::here(QStringView word)
{
    if (!m_text.sliced(m_at).startsWith(word))
        return false;
    m_at += word.size();
    return true;
}

bool StatementScanner::name()
{
    const qsizetype start = m_at;
    while (m_at < m_text.size() && isPatternWordCharacter(m_text[m_at]))
        ++m_at;
    return m_at > start;
}

namespace {

const QString kAndroidBlock = QStringLiteral("android {");

struct Span
{
    qsizetype start;
    qsizetype end; // one past the last character
};

// First match of release\s*\{[^}]*\} in text.
std::optional<Span> findReleaseBlock(QStringView text)
{
    static const QString word = QStringLiteral("release");
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype brace = skipSpaces(text, at + word.size());
        if (brace >= text.size() || text[brace] != u'{')
            continue;
        const qsizetype close = text.indexOf(u'}', brace + 1);
        if (close < 0)
            return std::nullopt; // no later start can find a closing brace either
        return Span{at, close + 1};
    }
    return std::nullopt;
}

QString withoutNamingStatements(QStringView block, const Dialect &dialect)
{
    QString result;
    result.reserve(block.size());
    qsizetype at = 0;
    while (at < block.size()) {
        const qsizetype length = dialect.namingStatementAt(block, at);
        if (length > 0) {
            at += length;
            continue;
        }
        // Every start inside the same run of white space reaches the same first word, so a
        // failed match here fails for the whole run and the character after it.
        const qsizetype next = std::min(skipSpaces(block, at) + 1, block.size());
        result += block.sliced(at, next - at);
        at = next;
    }
    return result;
}

} // namespace

QString apply(const QString &original, const Dialect &dialect)
{
    QString text = original;

    if (!text.contains(dialect.loaderMarker)) {
        const qsizetype android = text.indexOf(kAndroidBlock);
        text.insert(android < 0 ? dialect.scriptStart(text) : android, dialect.loaderBlock);
    }

    if (!text.contains(QStringLiteral("signingConfigs {"))) {
        const qsizetype android = text.indexOf(kAndroidBlock);
        if (android < 0)
            throw Failure(QStringLiteral("Could not find android block in build.gradle"));
        const qsizetype lineEnd = text.indexOf(u'\n', android);
        text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, dialect.signingConfigsBlock + u'\n');
    }

    const qsizetype buildTypes = text.indexOf(QStringLiteral("buildTypes {"));
    if (buildTypes >= 0) {
        if (const auto found = findReleaseBlock(QStringView(text).sliced(buildTypes))) {
            const qsizetype start = buildTypes + found->start;
            const qsizetype length = found->end - found->start;
            QString block =
                withoutNamingStatements(QStringView(text).sliced(start, length), dialect);
            if (!block.contains(dialect.releaseStatement))
                block.insert(block.lastIndexOf(u'}'), dialect.releaseLine);
            // Replaced where it was found: the same text may also stand earlier in the file.
            text.replace(start, length, block);
        }
    }
    return text;
}

} // namespace GradleSigningPatch
