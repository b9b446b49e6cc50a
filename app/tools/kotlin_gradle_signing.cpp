#include "kotlin_gradle_signing.h"

#include "gradle_signing_patch.h"
#include "kotlin_script_imports.h"

namespace KotlinGradleSigning {

const QStringList importLines{QStringLiteral("import java.util.Properties"),
                              QStringLiteral("import java.io.FileInputStream")};

const QString keystoreLoaderBlock =
    QStringLiteral("val keystoreProperties = Properties()\n"
                   "val keystorePropertiesFile = rootProject.file(\"key.properties\")\n"
                   "if (keystorePropertiesFile.exists()) {\n"
                   "    keystoreProperties.load(FileInputStream(keystorePropertiesFile))\n"
                   "}\n\n");

// Nullable reads: Gradle configures the release signing for a debug build too, and a project
// without key.properties (a fresh clone: the file stays out of version control) still builds.
const QString signingConfigsBlock =
    QStringLiteral("    signingConfigs {\n"
                   "        create(\"release\") {\n"
                   "            keyAlias = keystoreProperties[\"keyAlias\"] as String?\n"
                   "            keyPassword = keystoreProperties[\"keyPassword\"] as String?\n"
                   "            storeFile = keystoreProperties[\"storeFile\"]?.let { file(it) }\n"
                   "            storePassword = keystoreProperties[\"storePassword\"] as String?\n"
                   "        }\n"
                   "    }\n");

const QString releaseLine =
    QStringLiteral("            signingConfig = signingConfigs.getByName(\"release\")\n        ");

namespace {

// Length of a match of \s*signingConfig\s*=\s*signingConfigs\.getByName\(\s*"\w+"\s*\) starting
// at `at`, or 0.
qsizetype namingStatementAt(QStringView text, qsizetype at)
{
    GradleSigningPatch::StatementScanner statement(text, at);
    return statement.word(u"signingConfig") && statement.word(u"=") &&
                   statement.word(u"signingConfigs.getByName(") && statement.word(u"\"") &&
                   statement.name() && statement.here(u"\"") && statement.word(u")")
               ? statement.length()
               : 0;
}

} // namespace

QString patch(const QString &text)
{
    static const GradleSigningPatch::Dialect kotlin{
        QStringLiteral("val keystoreProperties"),
        keystoreLoaderBlock,
        signingConfigsBlock,
        QStringLiteral("signingConfig = signingConfigs.getByName(\"release\")"),
        releaseLine,
        &namingStatementAt,
        &KotlinScriptImports::statementsStart,
    };
    // The imports first: they are whole lines, and the blocks never go inside a line.
    return GradleSigningPatch::apply(KotlinScriptImports::withImports(text, importLines), kotlin);
}

} // namespace KotlinGradleSigning
