#include "core/files.h"
#include "tools/generator_config.h"
#include "tools/package_name.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace GeneratorConfig;

namespace {

TEST(GeneratorConfig, BlocksAreExact)
{
    EXPECT_EQ(
        iconBlock(),
        QStringLiteral("\n\nicons_launcher:\n  image_path: \"assets/Applogo.png\"\n  platforms:\n"
                       "    android:\n      enable: true\n    ios:\n      enable: true\n"
                       "    web:\n      enable: true\n"));
    EXPECT_EQ(iconPresenceTest(), iconBlock().mid(2).chopped(1));
    EXPECT_EQ(
        splashBlock(QStringLiteral("#2196f3")),
        QStringLiteral("\n\nflutter_native_splash:\n  android: true\n  ios: true\n  web: true\n"
                       "  color: \"#2196f3\"\n  image: \"assets/Splashlogo.png\"\n"));
    EXPECT_EQ(splashPresenceTest(),
              QStringLiteral("flutter_native_splash:\n  android: true\n  ios: true\n  web: true"));
}

TEST(GeneratorConfig, AppendsAfterExactlyOneBlankLine)
{
    const QString block = splashBlock(QStringLiteral("#000000"));
    struct Case
    {
        const char *name;
        QString pubspec;
        QString expected;
    };
    const Case cases[] = {
        {"several blank lines at the end", QStringLiteral("a: 1\n\n\n\n"),
         QStringLiteral("a: 1") + block},
        {"blanks, tabs, CR and a byte-order mark", QStringLiteral("a: 1 \t\r\n\ufeff\u00a0\n"),
         QStringLiteral("a: 1") + block},
        {"no line feed at the end", QStringLiteral("a: 1"), QStringLiteral("a: 1") + block},
        {"empty", QString(), block},
        {"present already: unchanged, even with another colour",
         QStringLiteral("a: 1") + splashBlock(QStringLiteral("#ffffff")) + QStringLiteral("\n\n"),
         QStringLiteral("a: 1") + splashBlock(QStringLiteral("#ffffff")) + QStringLiteral("\n\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(appendBlock(c.pubspec, block, splashPresenceTest()).toStdString(),
                  c.expected.toStdString());
    }
}

TEST(GeneratorConfig, SplashColours)
{
    for (const char *good : {"#2196f3", "#2196F3", "#000000", "#aBcDeF"})
        EXPECT_TRUE(isValidSplashColour(QString::fromUtf8(good))) << good;
    for (const char *bad : {"#12345G", "#123456FF", "2196f3", "#2196f", "#2196f3\n", "", "##2196f"})
        EXPECT_FALSE(isValidSplashColour(QString::fromUtf8(bad))) << bad;
    EXPECT_EQ(splashColourText(0xff2196f3u), QStringLiteral("#2196f3"));
    EXPECT_EQ(splashColourText(0xff000000u), QStringLiteral("#000000"));
}

TEST(PackageName, Format)
{
    for (const char *good : {"org.sample.my_app", "com.a", "a1.b_2.c3", "a._"})
        EXPECT_TRUE(isValidPackageName(QString::fromUtf8(good))) << good;
    for (const char *bad : {"Org.sample.app", "org", "1org.app", "_org.app", "org..app", "org.app.",
                            ".org.app", "org.App", "org.app-x", "org.app;rm", "org.app x", ""})
        EXPECT_FALSE(isValidPackageName(QString::fromUtf8(bad))) << bad;
}

// The package dialog starts from this id: it must be the one the package tool changes.
TEST(PackageName, ReadFromTheAppBuildScript)
{
    struct Case
    {
        const char *name;
        const char *script; // android/app/<script>
        QString text;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"Groovy", "build.gradle",
         QStringLiteral("android {\n    namespace \"com.example.ns\"\n    defaultConfig {\n"
                        "        // applicationId is set below\n"
                        "        applicationId \"com.example.shop_app\"\n    }\n}\n"),
         QStringLiteral("com.example.shop_app")},
        {"Kotlin, single quotes", "build.gradle.kts",
         QStringLiteral(
             "android {\n    defaultConfig {\n        applicationId = 'org.sample.app'\n"),
         QStringLiteral("org.sample.app")},
        {"not quoted on its line", "build.gradle",
         QStringLiteral("applicationId \"com.example\nbroken\"\napplicationId idFromElsewhere\n"),
         std::nullopt},
        {"no id", "build.gradle", QStringLiteral("android {\n}\n"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        writeUtf8FileAtomically(dir.filePath(QStringLiteral("pubspec.yaml")),
                                QStringLiteral("name: shop_app\n"));
        writeUtf8FileAtomically(
            dir.filePath(QStringLiteral("android/app/")) + QString::fromUtf8(c.script), c.text);
        EXPECT_EQ(readPackageName(ProjectFolder::check(dir.path())), c.expected);
    }
    QTemporaryDir bare;
    writeUtf8FileAtomically(bare.filePath(QStringLiteral("pubspec.yaml")), QString());
    EXPECT_EQ(readPackageName(ProjectFolder::check(bare.path())), std::nullopt);
}

} // namespace
