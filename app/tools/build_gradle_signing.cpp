#include "build_gradle_signing.h"

#include "gradle_signing_patch.h"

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

// Length of a match of \s*signingConfig\s+signingConfigs\.\w+ starting at `at`, or 0.
qsizetype namingStatementAt(QStringView text, qsizetype at)
{
    GradleSigningPatch::StatementScanner statement(text, at);
    return statement.word(u"signingConfig") && statement.word(u"signingConfigs.", true) &&
                   statement.name()
               ? statement.length()
               : 0;
}

qsizetype scriptStart(QStringView)
{
    return 0;
}

} // namespace

QString patch(const QString &text)
{
    static const GradleSigningPatch::Dialect groovy{
        QStringLiteral("def keystoreProperties"),
        keystoreLoaderBlock,
        signingConfigsBlock,
        QStringLiteral("signingConfig signingConfigs.release"),
        releaseLine,
        &namingStatementAt,
        &scriptStart,
    };
    return GradleSigningPatch::apply(text, groovy);
}

} // namespace BuildGradleSigning
