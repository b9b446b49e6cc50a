#include "core/errors.h"
#include "tools/kotlin_gradle_signing.h"
#include "tools/kotlin_script_imports.h"

#include <gtest/gtest.h>

namespace {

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
    const QString androidHead = QStringLiteral("android {\n") + signingConfigsBlock + u'\n';
    const QString releaseWithLine = QStringLiteral("release {\n    ") + releaseLine + u'}';
    const Case cases[] = {
        {"imports go after the header: comments, annotation, package, imports",
         QStringLiteral("// The app.\n@file:Suppress(\"x\")\npackage app\nimport org.a.B // b\n\n"
                        "android {\n}\n"),
         QStringLiteral("// The app.\n@file:Suppress(\"x\")\npackage app\nimport org.a.B // b\n") +
             kImports + u'\n' + keystoreLoaderBlock + androidHead + QStringLiteral("}\n")},
        {"without a header, after the leading comments",
         QStringLiteral("/* a /* nested */ comment */\n// more\nandroid {\n}\n"),
         QStringLiteral("/* a /* nested */ comment */\n// more\n") + kImports + u'\n' +
             keystoreLoaderBlock + androidHead + QStringLiteral("}\n")},
        {"an import that is there is not added again",
         QStringLiteral("import java.io.FileInputStream\nandroid {\n}\n"),
         QStringLiteral("import java.io.FileInputStream\nimport java.util.Properties\n") +
             keystoreLoaderBlock + androidHead + QStringLiteral("}\n")},
        {"a block comment opened on the last import line carries the header on",
         QStringLiteral("import a.B /* one\ntwo */\nandroid {\n}\n"),
         QStringLiteral("import a.B /* one\ntwo */\n") + kImports + keystoreLoaderBlock +
             androidHead + QStringLiteral("}\n")},
        {"no buildTypes: blocks but no release line",
         QStringLiteral("android {\n    namespace = \"x\"\n}\n"),
         kImports + u'\n' + keystoreLoaderBlock + androidHead +
             QStringLiteral("    namespace = \"x\"\n}\n")},
        {"every statement naming a configuration goes; the Groovy form stays",
         QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {\n"
                        "        signingConfig=signingConfigs.getByName( \"profile_2\" )"
                        " signingConfig signingConfigs.debug\n    }\n}\n"),
         kImports + u'\n' +
             QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {"
                            " signingConfig signingConfigs.debug\n    ") +
             releaseLine + QStringLiteral("}\n}\n")},
        {"a quoted name with a blank in it names nothing",
         QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n release { "
                        "signingConfig = signingConfigs.getByName(\"de bug\") }\n}"),
         kImports + u'\n' +
             QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n release { "
                            "signingConfig = signingConfigs.getByName(\"de bug\") ") +
             releaseLine + QStringLiteral("}\n}")},
        {"a release line already there is put back once",
         kImports + QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n"
                                   "    release {\n        signingConfig = "
                                   "signingConfigs.getByName(\"release\")\n    }\n}"),
         kImports + QStringLiteral("val keystoreProperties\nsigningConfigs {\nbuildTypes {\n    ") +
             releaseWithLine + QStringLiteral("\n}")},
        {"signingConfigs present and no android block: the loader goes after the imports",
         QStringLiteral("// top\nsigningConfigs {\n}\n"),
         QStringLiteral("// top\n") + kImports + u'\n' + keystoreLoaderBlock +
             QStringLiteral("signingConfigs {\n}\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString patched = patch(c.input);
        EXPECT_EQ(patched.toStdString(), c.expected.toStdString());
        const QString again = patch(patched);
        for (const QString &piece :
             {importLines[0], importLines[1], QStringLiteral("val keystoreProperties"),
              QStringLiteral("signingConfigs {"),
              QStringLiteral("signingConfig = signingConfigs.getByName(\"release\")")})
            EXPECT_EQ(again.count(piece), patched.count(piece)) << piece.toStdString();
    }
}

TEST(KotlinGradleSigning, WithoutAnAndroidBlockItFailsAsTheGroovyEditDoes)
{
    try {
        KotlinGradleSigning::patch(QStringLiteral("plugins {\n}\n"));
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Could not find android block in build.gradle"));
    }
}

TEST(KotlinScriptImports, ShebangAndTextWithoutALineFeed)
{
    const QStringList imports{QStringLiteral("import a.B")};
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("#!/usr/bin/env kotlin\nprintln()"),
                                               imports),
              QStringLiteral("#!/usr/bin/env kotlin\nimport a.B\nprintln()"));
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("import c.D"), imports),
              QStringLiteral("import c.D\nimport a.B\n"));
    EXPECT_EQ(KotlinScriptImports::withImports(QString(), imports),
              QStringLiteral("import a.B\n\n"));
    // "importX" is no import, and an indented import line is one.
    EXPECT_EQ(
        KotlinScriptImports::withImports(QStringLiteral("  import a.B  \nimportX()\n"), imports),
        QStringLiteral("  import a.B  \nimportX()\n"));
    EXPECT_EQ(KotlinScriptImports::withImports(QStringLiteral("importX()\n"), imports),
              QStringLiteral("import a.B\n\nimportX()\n"));
}

TEST(KotlinScriptImports, LongInputsStayLinear)
{
    // An unclosed comment and a long run of blanks, 10 MB each.
    const QString comment = QStringLiteral("/*") + QString(10'000'000, u'x');
    EXPECT_EQ(KotlinScriptImports::withImports(comment, {QStringLiteral("import a.B")}),
              comment + QStringLiteral("import a.B\n\n"));
    // The import on one line, a million times, and never on a line of its own.
    const QString oneLine = QStringLiteral("import a.B ").repeated(1'000'000) + u'x';
    EXPECT_EQ(KotlinScriptImports::withImports(oneLine, {QStringLiteral("import a.B")}),
              oneLine + QStringLiteral("\nimport a.B\n"));
    const QString blanks = QString(10'000'000, u' ') + QStringLiteral("android {\n}");
    EXPECT_TRUE(KotlinGradleSigning::patch(blanks).startsWith(QString(10'000'000, u' ') +
                                                              KotlinGradleSigning::importLines[0]));
}

} // namespace
