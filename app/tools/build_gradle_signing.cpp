/*
 * Supplies the Groovy wording for release signing in a Gradle build script. The texts here are
 * bundled into a dialect, and GradleSigningPatch does the actual editing with it.
 */
#include "build_gradle_signing.h"

#include "gradle_signing_patch.h"

namespace BuildGradleSigning {

// The exists check lets the script load without key.properties; the properties then stay empty and
// lookups give null.
const QString keystoreLoaderBlock =
    QStringLiteral("def keystoreProperties = new Properties()\n"
                   "def keystorePropertiesFile = rootProject.file('key.properties')\n"
                   "if (keystorePropertiesFile.exists()) {\n"
                   "    keystoreProperties.load(new FileInputStream(keystorePropertiesFile))\n"
                   "}\n\n");

const QStringList configLines{
    QStringLiteral("keyAlias keystoreProperties['keyAlias']"),
    QStringLiteral("keyPassword keystoreProperties['keyPassword']"),
    QStringLiteral("storeFile keystoreProperties['storeFile'] ? "
                   "file(keystoreProperties['storeFile']) : null"),
    QStringLiteral("storePassword keystoreProperties['storePassword']"),
};

// Repeats the lines of configLines with their indentation, so a change to one has to be made in
// the other.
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

const QString releaseStatement = QStringLiteral("signingConfig signingConfigs.release");

const GradleSigningPatch::Dialect &dialect()
{
    // The trailing space in the search texts matters: without it "def keystoreProperties" would
    // also match the "def keystorePropertiesFile" line. The second function turns a configuration
    // name into its statement, so "release" yields the same text as releaseStatement.
    static const GradleSigningPatch::Dialect groovy{
        GradleScript::Language::Groovy,
        keystoreLoaderBlock,
        QStringLiteral("def keystoreProperties "),
        QStringLiteral("def keystorePropertiesFile "),
        configLines,
        [](const QString &name) { return name; },
        [](const QString &name) { return QStringLiteral("signingConfig signingConfigs.") + name; },
        QStringLiteral("release"),
    };
    return groovy;
}

// Works on text alone and returns the result; reading and writing the script is left to the
// caller.
QString patch(const QString &text, const QString &scriptName)
{
    return GradleSigningPatch::apply(text, dialect(), scriptName);
}

} // namespace BuildGradleSigning
