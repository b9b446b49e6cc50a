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
const QStringList configLines{
    QStringLiteral("keyAlias = keystoreProperties[\"keyAlias\"] as String?"),
    QStringLiteral("keyPassword = keystoreProperties[\"keyPassword\"] as String?"),
    QStringLiteral("storeFile = keystoreProperties[\"storeFile\"]?.let { file(it) }"),
    QStringLiteral("storePassword = keystoreProperties[\"storePassword\"] as String?"),
};

const QString signingConfigsBlock =
    QStringLiteral("    signingConfigs {\n"
                   "        create(\"release\") {\n"
                   "            keyAlias = keystoreProperties[\"keyAlias\"] as String?\n"
                   "            keyPassword = keystoreProperties[\"keyPassword\"] as String?\n"
                   "            storeFile = keystoreProperties[\"storeFile\"]?.let { file(it) }\n"
                   "            storePassword = keystoreProperties[\"storePassword\"] as String?\n"
                   "        }\n"
                   "    }\n");

const QString releaseStatement =
    QStringLiteral("signingConfig = signingConfigs.getByName(\"release\")");

const GradleSigningPatch::Dialect &dialect()
{
    static const GradleSigningPatch::Dialect kotlin{
        GradleScript::Language::Kotlin,
        keystoreLoaderBlock,
        QStringLiteral("val keystoreProperties "),
        QStringLiteral("val keystorePropertiesFile "),
        configLines,
        [](const QString &name) {
            return QStringLiteral("create(\"") + name + QStringLiteral("\")");
        },
        [](const QString &name) {
            return QStringLiteral("signingConfig = signingConfigs.getByName(\"") + name +
                   QStringLiteral("\")");
        },
        QStringLiteral("getByName(\"release\")"),
    };
    return kotlin;
}

QString patch(const QString &text, const QString &scriptName)
{
    // The imports are whole lines at the top, and the blocks never go inside a line: adding
    // them after the blocks moves nothing the blocks were placed by.
    const QString patched = GradleSigningPatch::apply(text, dialect(), scriptName);
    // Only the loader this edit writes needs them; a script's own may import otherwise. The
    // loader is written in the script's own indentation.
    const QString unit = GradleScript::Script(text, GradleScript::Language::Kotlin).indentUnit();
    const QString loader =
        keystoreLoaderBlock.trimmed().replace(QStringLiteral("\n    "), u'\n' + unit);
    const QString renamed = QString(loader).replace(QStringLiteral("keystoreProperties"),
                                                    QStringLiteral("uploadKeyProperties"));
    if (!patched.contains(loader) && !patched.contains(renamed))
        return patched;
    return KotlinScriptImports::withImports(patched, importLines);
}

} // namespace KotlinGradleSigning
