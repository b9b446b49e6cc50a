/*
 * Checks the edit that gives a Kotlin build script its release signing. patch takes the script's
 * text and returns it with whatever is missing of four pieces: the imports, the loader for
 * key.properties, the signingConfigs block and the release build type's statement. Results are
 * mostly compared as exact text, and patch is run again on its own output to show that a piece is
 * not added twice. withImports, which places import lines below a script's header, is also checked
 * by itself.
 */
#include "core/errors.h"
#include "tools/kotlin_gradle_signing.h"
#include "tools/kotlin_script_imports.h"

#include <gtest/gtest.h>

namespace {

// In the order in which patch adds them, each with its line feed, so that the text can be put
// straight in front of what follows.
const QString kImports =
    QStringLiteral("import java.util.Properties\nimport java.io.FileInputStream\n");

// A Kotlin-DSL app module as `flutter create` writes it, cut down to what the edit touches.
const QString kSmallScript = QStringLiteral(R"(plugins {
    id("com.android.application")
}

android {
    namespace = "com.example.app"

    buildTypes {
        release {
            // Signing with the debug keys for now.
            signingConfig = signingConfigs.getByName("debug")
        }
    }
}
)");

TEST(KotlinGradleSigning, PatchesASmallScriptToTheExactText)
{
    // The order matters because the script runs from top to bottom: keystoreProperties must exist
    // before signingConfigs reads it, and the release configuration must be created before
    // buildTypes asks for it by name. Without a key.properties the properties stay empty; the
    // casts to String? then give null and ?.let skips file(), where a cast to plain String would
    // throw.
    const QString expected = QStringLiteral(R"(import java.util.Properties
import java.io.FileInputStream

plugins {
    id("com.android.application")
}

val keystoreProperties = Properties()
val keystorePropertiesFile = rootProject.file("key.properties")
if (keystorePropertiesFile.exists()) {
    keystoreProperties.load(FileInputStream(keystorePropertiesFile))
}

android {
    signingConfigs {
        create("release") {
            keyAlias = keystoreProperties["keyAlias"] as String?
            keyPassword = keystoreProperties["keyPassword"] as String?
            storeFile = keystoreProperties["storeFile"]?.let { file(it) }
            storePassword = keystoreProperties["storePassword"] as String?
        }
    }

    namespace = "com.example.app"

    buildTypes {
        release {
            // Signing with the debug keys for now.
            signingConfig = signingConfigs.getByName("release")
        }
    }
}
)");
    const QString patched = KotlinGradleSigning::patch(kSmallScript);
    EXPECT_EQ(patched.toStdString(), expected.toStdString());
    // Everything is there: a second run changes nothing.
    EXPECT_EQ(KotlinGradleSigning::patch(patched).toStdString(), expected.toStdString());
}

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

TEST(KotlinGradleSigning, AlreadyPresentPiecesStayAndTheRestIsAdded)
{
    using namespace KotlinGradleSigning;
    // Together with releaseType this is what an empty android block becomes. The signing
    // configuration is made with create, since the Android plugin brings only a debug one, while
    // the release build type is there already and is fetched with getByName.
    const QString androidHead = QStringLiteral("android {\n") + signingConfigsBlock + u'\n';
    const QString releaseType =
        QStringLiteral("    buildTypes {\n        getByName(\"release\") {\n"
                       "            ") +
        releaseStatement + QStringLiteral("\n        }\n    }\n}\n");
    // Signing as Flutter's documentation shows it for the Kotlin DSL.
    const QString documented =
        kImports +
        QStringLiteral("\nval keystoreProperties = Properties()\n"
                       "val keystorePropertiesFile = rootProject.file(\"key.properties\")\n"
                       "android {\n    signingConfigs {\n        create(\"release\") {\n"
                       "            keyAlias = keystoreProperties[\"keyAlias\"] as String\n"
                       "        }\n    }\n    buildTypes {\n        release {\n"
                       "            signingConfig = signingConfigs.getByName(\"release\")\n"
                       "        }\n    }\n}\n");
    const Case cases[] = {
        {"imports go after the header: comments, annotation, package, imports",
         QStringLiteral("// The app.\n@file:Suppress(\"x\")\npackage app\nimport org.a.B // b\n\n"
                        "android {\n}\n"),
         QStringLiteral("// The app.\n@file:Suppress(\"x\")\npackage app\nimport org.a.B // b\n") +
             kImports + u'\n' + keystoreLoaderBlock + androidHead + releaseType},
        {"without a header, after the leading comments",
         QStringLiteral("/* a /* nested */ comment */\n// more\nandroid {\n}\n"),
         QStringLiteral("/* a /* nested */ comment */\n// more\n") + kImports + u'\n' +
             keystoreLoaderBlock + androidHead + releaseType},
        {"an import that is there is not added again",
         QStringLiteral("import java.io.FileInputStream\nandroid {\n}\n"),
         QStringLiteral("import java.io.FileInputStream\nimport java.util.Properties\n") +
             keystoreLoaderBlock + androidHead + releaseType},
        {"a block comment opened on the last import line carries the header on",
         QStringLiteral("import a.B /* one\ntwo */\nandroid {\n}\n"),
         QStringLiteral("import a.B /* one\ntwo */\n") + kImports + keystoreLoaderBlock +
             androidHead + releaseType},
        {"getByName, a nested ndk block, a raw string with a brace",
         QStringLiteral("android {\n    buildTypes {\n        getByName(\"release\") {\n"
                        "            signingConfig = signingConfigs.getByName(\"debug\")\n"
                        "            ndk {\n                debugSymbolLevel = \"\"\"}\"\"\"\n"
                        "            }\n        }\n    }\n}\n"),
         kImports + u'\n' + keystoreLoaderBlock + androidHead +
             QStringLiteral("    buildTypes {\n        getByName(\"release\") {\n"
                            "            ndk {\n                debugSymbolLevel = \"\"\"}\"\"\"\n"
                            "            }\n            ") +
             releaseStatement + QStringLiteral("\n        }\n    }\n}\n")},
        {"the Flutter documentation's Kotlin signing is left as it is", documented, documented},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString patched = patch(c.input);
        EXPECT_EQ(patched.toStdString(), c.expected.toStdString());
        EXPECT_EQ(patch(patched).toStdString(), patched.toStdString());
    }
}

TEST(KotlinGradleSigning, AScriptIndentedItsOwnWayGetsTheImportsOnce)
{
    for (const QString &unit : {QStringLiteral("  "), QStringLiteral("\t")}) {
        SCOPED_TRACE(unit.toStdString());
        // Each run of four blanks becomes one unit, so the eight before release turn into two
        // tabs, or into four blanks with the two-space unit.
        const QString script = QString(kSmallScript).replace(QStringLiteral("    "), unit);
        const QString patched = KotlinGradleSigning::patch(script);
        EXPECT_TRUE(patched.startsWith(kImports)) << patched.toStdString();
        // With the line feed in front, this matches only a line indented by exactly one unit: the
        // loader must follow the script's indent and not bring four blanks of its own.
        EXPECT_TRUE(patched.contains(u'\n' + unit + QStringLiteral("keystoreProperties.load(")));
        // startsWith would also accept imports written twice; an unchanged second result shows
        // that they are recognised in a script with another indent.
        EXPECT_EQ(KotlinGradleSigning::patch(patched).toStdString(), patched.toStdString());
    }
}

TEST(KotlinGradleSigning, WithoutAnAndroidBlockItFailsNamingTheScript)
{
    try {
        KotlinGradleSigning::patch(QStringLiteral("plugins {\n}\n"));
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        // patch is given only text and no path, so the script's name in this message is fixed.
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Could not find android block in build.gradle.kts"));
    }
}

TEST(KotlinScriptImports, ShebangAndTextWithoutALineFeed)
{
    const QStringList imports{QStringLiteral("import a.B")};
    // A shebang works only as the very first line, so the import goes below it. It counts as a
    // header, and no blank line is added.
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("#!/usr/bin/env kotlin\nprintln()"),
                                               imports),
              QStringLiteral("#!/usr/bin/env kotlin\nimport a.B\nprintln()"));
    // The last import has no line feed, so one is added first; otherwise the two would run
    // together as "import c.Dimport a.B".
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("import c.D"), imports),
              QStringLiteral("import c.D\nimport a.B\n"));
    EXPECT_EQ(KotlinScriptImports::withImports(QString(), imports),
              QStringLiteral("import a.B\n\n"));
    // "importX" is no import, and an indented import line is one.
    EXPECT_EQ(
        KotlinScriptImports::withImports(QStringLiteral("  import a.B  \nimportX()\n"), imports),
        QStringLiteral("  import a.B  \nimportX()\n"));
    // importX() is code, so this script has no header: the import goes to the top with a blank
    // line after it.
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("importX()\n"), imports),
              QStringLiteral("import a.B\n\nimportX()\n"));
}

TEST(KotlinScriptImports, LongInputsStayLinear)
{
    // An unclosed comment and a long run of blanks, 10 MB each.
    const QString comment = QStringLiteral("/*") + QString(10'000'000, u'x');
    // The comment never closes, so the whole text counts as leading comment and the import lands
    // at its very end.
    EXPECT_EQ(KotlinScriptImports::withImports(comment, {QStringLiteral("import a.B")}),
              comment + QStringLiteral("import a.B\n\n"));
    // The import on one line, a million times, and never on a line of its own.
    const QString oneLine = QStringLiteral("import a.B ").repeated(1'000'000) + u'x';
    EXPECT_EQ(KotlinScriptImports::withImports(oneLine, {QStringLiteral("import a.B")}),
              oneLine + QStringLiteral("\nimport a.B\n"));
    // A search that starts again at each blank and runs to the end of them would take about
    // 10,000,000 squared / 2 steps, 5 followed by 13 zeros, and never finish in a test run.
    const QString blanks = QString(10'000'000, u' ') + QStringLiteral("android {\n}");
    const QString patched = KotlinGradleSigning::patch(blanks);
    EXPECT_TRUE(patched.contains(KotlinGradleSigning::importLines[0] + u'\n'));
    EXPECT_TRUE(patched.contains(KotlinGradleSigning::releaseStatement));
}

} // namespace
