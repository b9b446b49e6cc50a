/*
 * Checks the edit that adds release signing to a Groovy build.gradle, and the reader that reports
 * how a script signs. The helpers build the expected blocks from the same constants the edit uses,
 * so the rows fix placement, indentation and names rather than the wording of the blocks. Each
 * patched script is patched again and then read back through currentSigning, which ties the edit
 * and the reader together. Further tests cover scripts that must be refused with an exact message,
 * the signing forms the reader tells apart, and input with a very long run of blanks.
 */
#include "core/errors.h"
#include "tools/build_gradle_signing.h"
#include "tools/gradle_signing_patch.h"

#include <gtest/gtest.h>

using namespace BuildGradleSigning;

namespace {

// The signing configuration `name` as the edit writes it, its head at `indent`.
QString config(const QString &indent, const QString &unit, const QString &name = "release",
               const QString &loader = "keystoreProperties")
{
    // The head stands at indent and the lines inside one unit deeper, so the same helper serves
    // scripts indented by four spaces, two spaces or tabs.
    QString text = indent + name + QStringLiteral(" {\n");
    // Each line is copied before the replacement because replace changes the string in place. With
    // the default loader name the replacement changes nothing.
    for (const QString &line : configLines)
        text += indent + unit + QString(line).replace("keystoreProperties", loader) + u'\n';
    return text + indent + QStringLiteral("}\n");
}

// The loader in a file indented by `unit`.
QString loader(const QString &unit)
{
    // Swaps the four spaces that follow a line feed for one unit, so "\n    x" becomes "\n\tx" for
    // tabs. Just the first level of a line is exchanged. The copy keeps the shared constant as it
    // is.
    return QString(keystoreLoaderBlock).replace("\n    ", u'\n' + unit);
}

// The complete block as the edit adds it when it has to create one. Rows whose script already has
// a usable signingConfigs block call config directly, since there the configuration alone is
// inserted.
QString configs(const QString &indent, const QString &unit)
{
    // The configuration sits one unit inside the block, and the closing brace is followed by an
    // empty line that separates it from the code after it.
    return indent + QStringLiteral("signingConfigs {\n") + config(indent + unit, unit) + indent +
           QStringLiteral("}\n\n");
}

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

TEST(BuildGradleSigning, EditsByTheScriptsStructure)
{
    const QString four = QStringLiteral("    ");
    // The statement without indentation or line feed; each row adds those to suit its own script.
    const QString release = QStringLiteral("signingConfig signingConfigs.release");
    // The loader goes directly before the android head, and a new signingConfigs block directly
    // after the opening brace, ahead of buildTypes. The signing statement becomes the last one in
    // release: in the ndk row the debug statement disappears from the middle and the new one
    // follows shrinkResources. With two release blocks the first loses its statement and the last
    // one gets the new one. Names already taken are avoided: next to the developer's own release
    // configuration the added one is called upload, and next to a foreign keystoreProperties the
    // loader uses uploadKeyProperties. Braces in comments do not count as structure.
    const Case cases[] = {
        {"the starter's debug statement gives way",
         "plugins {\n}\n\nandroid {\n    namespace \"x\"\n    buildTypes {\n        release {\n"
         "            // Signing with the debug keys for now.\n"
         "            signingConfig signingConfigs.debug\n        }\n    }\n}\n",
         "plugins {\n}\n\n" + keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    namespace \"x\"\n    buildTypes {\n        release {\n"
             "            // Signing with the debug keys for now.\n            " +
             release + "\n        }\n    }\n}\n"},
        {"the 3.22 template's equals sign too",
         "android {\n    buildTypes {\n        release {\n"
         "            signingConfig = signingConfigs.debug\n        }\n    }\n}\n",
         keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"no buildTypes: the build type is added", "android {\n    namespace \"x\"\n}\n",
         keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    namespace \"x\"\n    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"code before the head on its line: the loader starts a line of its own",
         "plugins { } android {\n    namespace \"x\"\n}\n",
         "plugins { } \n" + keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    namespace \"x\"\n    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"buildTypes without release: the release type is added",
         "android {\n    buildTypes {\n        debug { }\n    }\n}\n",
         keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    buildTypes {\n        debug { }\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"two spaces, a nested ndk block and braces in a comment",
         "android {\n  // signingConfigs { } lives in a comment\n  buildTypes {\n    release {\n"
         "      ndk { abiFilters 'arm64-v8a' }\n      signingConfig = signingConfigs.debug\n"
         "      shrinkResources false\n    }\n  }\n}\n",
         loader("  ") + "android {\n" + configs("  ", "  ") +
             "  // signingConfigs { } lives in a comment\n  buildTypes {\n    release {\n"
             "      ndk { abiFilters 'arm64-v8a' }\n      shrinkResources false\n      " +
             release + "\n    }\n  }\n}\n"},
        {"an empty signingConfigs block gets the configuration",
         "android {\n    signingConfigs {\n    }\n    buildTypes {\n        release {\n"
         "            signingConfig signingConfigs.debug\n        }\n    }\n}\n",
         keystoreLoaderBlock + "android {\n    signingConfigs {\n" + config("        ", four) +
             "    }\n    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"an empty signingConfigs block on one line",
         "android {\n    signingConfigs { }\n    buildTypes {\n        release {\n        }\n"
         "    }\n}\n",
         keystoreLoaderBlock + "android {\n    signingConfigs {\n" + config("        ", four) +
             "    }\n    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"a signingConfigs block after the build types: Groovy needs one before",
         "android {\n    buildTypes {\n        release { }\n    }\n    signingConfigs {\n"
         "        debug { }\n    }\n}\n",
         keystoreLoaderBlock + "android {\n" + configs(four, four) +
             "    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n    signingConfigs {\n        debug { }\n    }\n}\n"},
        {"a release configuration of the developer's own keeps its name",
         "android {\n    signingConfigs {\n        release {\n"
         "            storeFile file('their.jks')\n        }\n    }\n"
         "    buildTypes {\n        release {\n            signingConfig signingConfigs.release\n"
         "        }\n    }\n}\n",
         keystoreLoaderBlock +
             "android {\n    signingConfigs {\n        release {\n"
             "            storeFile file('their.jks')\n        }\n" +
             config("        ", four, "upload") +
             "    }\n    buildTypes {\n        release {\n"
             "            signingConfig signingConfigs.upload\n        }\n    }\n}\n"},
        {"keystoreProperties loading another file: the loader takes another name",
         "def keystoreProperties = new Properties()\n"
         "def keystorePropertiesFile = rootProject.file('keystore.properties')\n"
         "android {\n    buildTypes {\n        release {\n        }\n    }\n}\n",
         "def keystoreProperties = new Properties()\n"
         "def keystorePropertiesFile = rootProject.file('keystore.properties')\n" +
             QString(keystoreLoaderBlock).replace("keystoreProperties", "uploadKeyProperties") +
             "android {\n    signingConfigs {\n" +
             config("        ", four, "release", "uploadKeyProperties") +
             "    }\n\n    buildTypes {\n        release {\n            " + release +
             "\n        }\n    }\n}\n"},
        {"tabs, and the release type in every statement form Gradle takes last",
         "android {\n\tbuildTypes {\n\t\trelease {\n\t\t\tsigningConfig signingConfigs.debug\n"
         "\t\t}\n\t\trelease {\n\t\t\tminifyEnabled true\n\t\t}\n\t}\n}\n",
         loader("\t") + "android {\n" + configs("\t", "\t") +
             "\tbuildTypes {\n\t\trelease {\n\t\t}\n\t\trelease {\n\t\t\tminifyEnabled true\n"
             "\t\t\t" +
             release + "\n\t\t}\n\t}\n}\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable because the comparison, the second run and the read-back below all
        // work on this one result.
        const QString patched = patch(c.input);
        EXPECT_EQ(patched.toStdString(), c.expected.toStdString());
        // A second run changes nothing.
        EXPECT_EQ(patch(patched).toStdString(), patched.toStdString());
        // Reads the patched script with the reader instead of comparing text, so the edit is also
        // held to what the reader understands.
        const GradleSigningPatch::CurrentSigning now =
            GradleSigningPatch::currentSigning(patched, dialect());
        // The name is worked out from the input before the edit and must be the one the patched
        // release build uses: upload for the script that brings its own release configuration,
        // release for a plain starter.
        EXPECT_EQ(now.config, GradleSigningPatch::configName(c.input, dialect()));
        // The added loader must be recognised as the one that reads the key properties, also under
        // its other name and with tabs or two spaces as indentation.
        EXPECT_TRUE(now.readsKeyProperties);
    }
}

TEST(BuildGradleSigning, RefusesWhatItCannotReadAndNamesTheFile)
{
    // The first row has no android block at all. The next two never close theirs: in the third,
    // one closing brace answers three opening ones. In the last the braces balance but a round
    // bracket stays open, so the fault shows up only when the edited text is read back.
    const struct
    {
        QString input;
        QString message;
    } cases[] = {
        {"plugins {\n}\n", "Could not find android block in build.gradle"},
        {"android {\n    buildTypes {\n",
         "Could not read build.gradle: its android block never closes"},
        {"android {\n    buildTypes {\n        release {\n }\n",
         "Could not read build.gradle: its android block never closes"},
        // The open bracket would swallow the added statement, and a second run add it again.
        {"android {\n    buildTypes {\n        release {\n            minifyEnabled(\n"
         "        }\n    }\n}\n",
         "Could not read build.gradle: the signing added to it does not read back (is a bracket "
         "or quote left open?)"},
    };
    for (const auto &c : cases) {
        try {
            patch(c.input);
            // Reached only when patch returns normally. It records a failure without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "no failure for " << c.input.toStdString();
        } catch (const Failure &failure) {
            // Compares the bare message, without the prefix that toString puts in front.
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

TEST(BuildGradleSigning, ReadsHowAScriptSignsItsReleaseBuilds)
{
    const struct
    {
        const char *name;
        QString script;
        // Empty when release builds name no configuration or use the debug one, "?" when the
        // statement is an expression that yields no single name, such as cond ? x : y.
        std::optional<QString> config;
        // A file called key.properties is not enough: the one under ../fastlane/keys gives false,
        // though its path is still reported.
        bool readsKeyProperties;
        // The path as the reader reports it, empty when the script loads no properties file.
        QString propertiesFile;
    } cases[] = {
        {"the starter: debug",
         "android { buildTypes { release { signingConfig signingConfigs.debug } } }", std::nullopt,
         false, ""},
        {"nothing named", "android { buildTypes { release { } } }", std::nullopt, false, ""},
        {"the Flutter documentation's signing",
         keystoreLoaderBlock + "android { signingConfigs { release { keyAlias "
                               "keystoreProperties['keyAlias'] } }\n buildTypes { release { "
                               "signingConfig signingConfigs.release } } }",
         "release", true, "../key.properties"},
        {"a file of its own elsewhere",
         "def props = new Properties()\nprops.load(new FileInputStream(file('../fastlane/"
         "keys/key.properties')))\nandroid { signingConfigs { prod { storeFile file(props['f']) "
         "} }\n buildTypes { release { signingConfig signingConfigs.prod } } }",
         "prod", false, "../fastlane/keys/key.properties"},
        {"the flavors sign when the build type does not",
         "android { productFlavors { full { signingConfig signingConfigs.store } }\n"
         " buildTypes { release { } } }",
         "store", false, ""},
        {"a condition", "android { buildTypes { release { signingConfig = cond ? x : y } } }", "?",
         false, ""},
    };
    // The scripts are mostly squeezed onto one line, so the reader has to go by braces rather than
    // by line ends. In the flavors row the release type names nothing, and the configuration of
    // the flavor is reported instead.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const GradleSigningPatch::CurrentSigning current =
            GradleSigningPatch::currentSigning(c.script, dialect());
        EXPECT_EQ(current.config, c.config);
        EXPECT_EQ(current.readsKeyProperties, c.readsKeyProperties);
        EXPECT_EQ(current.propertiesFile, c.propertiesFile);
    }
}

TEST(BuildGradleSigning, LongWhiteSpaceRunsStayLinear)
{
    // Two million blanks stand between the brace and the statement. A scan that starts over at
    // each blank would need on the order of 10^12 steps, while a linear one passes the run once.
    const QString input = QStringLiteral("android {\nbuildTypes {\nrelease {") +
                          QString(2'000'000, u' ') + QStringLiteral("signingConfig x }}}");
    // No time is measured. Quadratic work would show as a test that hardly ends, and the check
    // itself just makes sure that the edit took place.
    EXPECT_TRUE(patch(input).contains(releaseStatement));
}

} // namespace
