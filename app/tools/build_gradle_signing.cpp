#include "build_gradle_signing.h"

#include "core/errors.h"
#include "pattern_characters.h"

#include <algorithm>
#include <optional>

namespace BuildGradleSigning {

const QString keystoreLoaderBlock =
    QStringLiteral("def keystoreProperties = new Properties()\n"
                   "def keystorePropertiesFile = rootProject.file('key.properties')\n"
                   "if (keystorePropertiesFile.exists()) {\n"
                   "    keystoreProperties.load(new FileInputStream(keystorePropertiesFile))\n"
                   "}\n\n");

const QString signingConfigsBlock =
    QStringLiteral("    signingConfigs {\n"
                   "        release {\n"
                   "            keyAlias keystoreProperties['keyAlias']\n"
                   "            keyPassword keystoreProperties['keyPassword']\n"
                   "            storeFile keystoreProperties['storeFile'] ? "
                   "file(keystoreProperties['storeFile']) : null\n"
                   "            storePassword keystoreProperties['storePassword']\n"
                   "        }\n"
                   "    }\n");

const QString releaseLine =
    QStringLiteral("            signingConfig signingConfigs.release\n        ");

namespace {

const QString kAndroidBlock = QStringLiteral("android {");

struct Span
{
    qsizetype start;
    qsizetype end; // one past the last character
};

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && isPatternSpace(text[at]))
        ++at;
    return at;
}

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

// Length of a match of \s*signingConfig\s+signingConfigs\.\w+ starting at `at`, or 0.
qsizetype signingStatementAt(QStringView text, qsizetype at)
{
    static const QString statement = QStringLiteral("signingConfig");
    static const QString reference = QStringLiteral("signingConfigs.");
    qsizetype i = skipSpaces(text, at);
    if (!text.sliced(i).startsWith(statement))
        return 0;
    i += statement.size();
    const qsizetype afterStatement = i;
    i = skipSpaces(text, i);
    if (i == afterStatement || !text.sliced(i).startsWith(reference))
        return 0;
    i += reference.size();
    const qsizetype nameStart = i;
    while (i < text.size() && isPatternWordCharacter(text[i]))
        ++i;
    return i == nameStart ? 0 : i - at;
}

QString withoutSigningStatements(QStringView block)
{
    QString result;
    result.reserve(block.size());
    qsizetype at = 0;
    while (at < block.size()) {
        const qsizetype length = signingStatementAt(block, at);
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

QString patch(const QString &original)
{
    QString text = original;

    if (!text.contains(QStringLiteral("def keystoreProperties"))) {
        const qsizetype android = text.indexOf(kAndroidBlock);
        text.insert(android < 0 ? 0 : android, keystoreLoaderBlock);
    }

    if (!text.contains(QStringLiteral("signingConfigs {"))) {
        const qsizetype android = text.indexOf(kAndroidBlock);
        if (android < 0)
            throw Failure(QStringLiteral("Could not find android block in build.gradle"));
        const qsizetype lineEnd = text.indexOf(u'\n', android);
        text.insert(lineEnd < 0 ? text.size() : lineEnd + 1, signingConfigsBlock + u'\n');
    }

    const qsizetype buildTypes = text.indexOf(QStringLiteral("buildTypes {"));
    if (buildTypes >= 0) {
        if (const auto found = findReleaseBlock(QStringView(text).sliced(buildTypes))) {
            const qsizetype start = buildTypes + found->start;
            const qsizetype length = found->end - found->start;
            QString block = withoutSigningStatements(QStringView(text).sliced(start, length));
            if (!block.contains(QStringLiteral("signingConfig signingConfigs.release")))
                block.insert(block.lastIndexOf(u'}'), releaseLine);
            // Replaced where it was found: the same text may also stand earlier in the file.
            text.replace(start, length, block);
        }
    }
    return text;
}

} // namespace BuildGradleSigning
