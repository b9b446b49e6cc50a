#include "core/errors.h"
#include "tools/build_gradle_signing.h"

#include <gtest/gtest.h>

using namespace BuildGradleSigning;

namespace {

// What a release block whose closing brace stands on its own line becomes.
QString releaseWithLine()
{
    return QStringLiteral("release {\n        ") + releaseLine + u'}';
}

struct Case
{
    const char *name;
    QString input;
    QString expected;
};

TEST(BuildGradleSigning, PatchesTheCases)
{
    const QString androidHead = QStringLiteral("android {\n") + signingConfigsBlock + u'\n';
    const Case cases[] = {
        {"debug signing statement is replaced",
         QStringLiteral(
             "plugins {\n}\n\nandroid {\n    namespace \"x\"\n    buildTypes {\n        release {\n"
             "            signingConfig signingConfigs.debug\n        }\n    }\n}\n"),
         QStringLiteral("plugins {\n}\n\n") + keystoreLoaderBlock + androidHead +
             QStringLiteral("    namespace \"x\"\n    buildTypes {\n        ") + releaseWithLine() +
             QStringLiteral("\n    }\n}\n")},
        {"equals-sign statement stays beside the new line",
         QStringLiteral("android {\n    buildTypes {\n        release {\n            signingConfig "
                        "= signingConfigs.debug\n        }\n    }\n}\n"),
         keystoreLoaderBlock + androidHead +
             QStringLiteral("    buildTypes {\n        release {\n            signingConfig = "
                            "signingConfigs.debug\n        ") +
             releaseLine + QStringLiteral("}\n    }\n}\n")},
        {"no buildTypes: blocks but no release line",
         QStringLiteral("android {\n    namespace \"x\"\n}\n"),
         keystoreLoaderBlock + androidHead + QStringLiteral("    namespace \"x\"\n}\n")},
        {"android block on the last line without a line feed", QStringLiteral("// app\nandroid {"),
         QStringLiteral("// app\n") + keystoreLoaderBlock + QStringLiteral("android {") +
             signingConfigsBlock + u'\n'},
        {"signingConfigs present and no android block: loader goes first",
         QStringLiteral("signingConfigs {\n}\n"),
         keystoreLoaderBlock + QStringLiteral("signingConfigs {\n}\n")},
        {"release block without a closing brace is left alone",
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\n release { "
                        "signingConfig signingConfigs.debug"),
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\n release { "
                        "signingConfig signingConfigs.debug")},
        {"every naming statement goes, any configuration name",
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {\n"
                        "        signingConfig\tsigningConfigs.profile_2 signingConfig "
                        "signingConfigs.debug\n    }\n}"),
         QStringLiteral(
             "def keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {\n    ") +
             releaseLine + QStringLiteral("}\n}")},
        {"a release line already there is put back once",
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {\n   "
                        "     signingConfig signingConfigs.release\n    }\n}"),
         QStringLiteral(
             "def keystoreProperties\nsigningConfigs {\nbuildTypes {\n    release {\n    ") +
             releaseLine + QStringLiteral("}\n}")},
        {"the release block is the one after buildTypes",
         QStringLiteral("def keystoreProperties\nsigningConfigs {\n  release {}\n}\nbuildTypes {\n "
                        " debug {}\n  release {}\n}"),
         QStringLiteral("def keystoreProperties\nsigningConfigs {\n  release {}\n}\nbuildTypes {\n "
                        " debug {}\n  release {") +
             releaseLine + QStringLiteral("}\n}")},
        {"no-break space is white space, U+0085 is not",
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\nrelease\u00a0{ "
                        "signingConfig\u00a0signingConfigs.a"
                        " signingConfig\u0085signingConfigs.b }\n}"),
         QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\nrelease\u00a0{ "
                        "signingConfig\u0085signingConfigs.b ") +
             releaseLine + QStringLiteral("}\n}")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString patched = patch(c.input);
        EXPECT_EQ(patched.toStdString(), c.expected.toStdString());
        // Running it again removes the release line and puts it back: it is there once.
        const QString again = patch(patched);
        EXPECT_EQ(again.count(QStringLiteral("signingConfig signingConfigs.release")),
                  patched.count(QStringLiteral("signingConfig signingConfigs.release")));
        EXPECT_EQ(again.count(QStringLiteral("def keystoreProperties")),
                  patched.count(QStringLiteral("def keystoreProperties")));
    }
}

TEST(BuildGradleSigning, WithoutAnAndroidBlockTheSigningBlockCannotGoAnywhere)
{
    try {
        patch(QStringLiteral("plugins {\n}\n"));
        FAIL() << "no failure";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.message(),
                  QStringLiteral("Could not find android block in build.gradle"));
    }
}

TEST(BuildGradleSigning, OnlyTheMatchedBlockChangesWhenItsTextStandsEarlierToo)
{
    // The same release text inside a comment before buildTypes stays as it is.
    const QString input = QStringLiteral(
        "def keystoreProperties\nsigningConfigs {\n// release { }\nbuildTypes {\nrelease { }\n}");
    EXPECT_EQ(
        patch(input).toStdString(),
        (QStringLiteral(
             "def keystoreProperties\nsigningConfigs {\n// release { }\nbuildTypes {\nrelease { ") +
         releaseLine + QStringLiteral("}\n}"))
            .toStdString());
}

TEST(BuildGradleSigning, LongWhiteSpaceRunsStayLinear)
{
    const QString input =
        QStringLiteral("def keystoreProperties\nsigningConfigs {\nbuildTypes {\nrelease {") +
        QString(2'000'000, u' ') + QStringLiteral("signingConfig x }");
    EXPECT_TRUE(patch(input).endsWith(QStringLiteral("signingConfig x ") + releaseLine + u'}'));
}

} // namespace
