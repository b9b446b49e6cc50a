/*
 * Checks the edits that put icon and splash sections into YAML text, and the small helpers around
 * them: the command that adds a package, the formats of colours and package names, and the reading
 * of the application id. The exact text of iconBlock and splashBlock is settled first, because the
 * later tables build their expected results from it. withSplash and withIcon turn text into new
 * text plus notes, and both run through expectEdits, which applies an edit a second time to its
 * own result. An edit that cannot be made throws a Failure instead. Only the tests that read the
 * id work on a project folder on disk.
 */
#include "core/errors.h"
#include "core/files.h"
#include "tools/generator_config.h"
#include "tools/helper_packages.h"
#include "tools/package_name.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace GeneratorConfig;

namespace {

TEST(GeneratorConfig, BlocksAreExact)
{
    // The two leading line feeds belong to the block: the first ends the line before it, the
    // second leaves one blank line. Text put in front of a block therefore must not end in a line
    // feed of its own.
    EXPECT_EQ(
        iconBlock(),
        QStringLiteral("\n\nicons_launcher:\n  image_path: \"assets/Applogo.png\"\n  platforms:\n"
                       "    android:\n      enable: true\n    ios:\n      enable: true\n"
                       "    web:\n      enable: true\n"));
    // The colour goes in twice, at the top of the section and under android_12, and so does the
    // image. An edit that changes one of each pair has to change the other.
    EXPECT_EQ(splashBlock(QStringLiteral("#2196f3")),
              QStringLiteral(
                  "\n\nflutter_native_splash:\n  android: true\n  ios: true\n  web: true\n"
                  "  color: \"#2196f3\"\n  image: \"assets/Splashlogo.png\"\n"
                  "  android_12:\n    color: \"#2196f3\"\n    image: \"assets/Splashlogo.png\"\n"));
}

struct EditCase
{
    const char *name;
    QString text;
    QString expected;
    // The whole list in its order. It is empty both when a new section was appended and when
    // nothing had to change.
    QStringList notes;
};

// Applies each edit twice. The second run gets the first one's result and must return the same
// text, so running the tool again neither adds a second section nor moves a key.
void expectEdits(const std::vector<EditCase> &cases,
                 const std::function<ConfigEdit(const QString &)> &edit)
{
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        const ConfigEdit once = edit(c.text);
        // Compared as std::string, so that GoogleTest prints a mismatch as readable text.
        EXPECT_EQ(once.text.toStdString(), c.expected.toStdString());
        EXPECT_EQ(once.notes, c.notes);
        const ConfigEdit twice = edit(once.text);
        EXPECT_EQ(twice.text.toStdString(), once.text.toStdString());
        // Only notes with "Updated" in them are barred from the second run. Others may come again,
        // such as the one about web: false, since the line it speaks of is still there.
        EXPECT_TRUE(twice.notes.filter(QStringLiteral("Updated")).isEmpty());
    }
}

TEST(GeneratorConfig, SplashSectionsOfEveryShapeAreChangedInPlace)
{
    const QString updated =
        QStringLiteral("Updated the flutter_native_splash section of pubspec.yaml (color, image "
                       "and android_12); its other keys are kept.");
    // In the hand-written section, #color is a comment and color_dark another key, so color counts
    // as missing and is added with image after the last key, web: false, before the blank line.
    // New lines take the section's own indent, four spaces and then eight. In the CRLF case the
    // unquoted image already names the right file and keeps its form; only android_12 is added,
    // with the same line ends.
    const std::vector<EditCase> cases = {
        {"none: appended after exactly one blank line",
         QStringLiteral("a: 1\n\n\n  \n"),
         QStringLiteral("a: 1") + splashBlock(QStringLiteral("#2196f3")),
         {}},
        {"none, no line feed at the end",
         QStringLiteral("a: 1"),
         QStringLiteral("a: 1") + splashBlock(QStringLiteral("#2196f3")),
         {}},
        {"ours from an earlier run, another colour: the colour changes, android_12 is added",
         QStringLiteral("a: 1\n\nflutter_native_splash:\n  android: true\n  ios: true\n  web: "
                        "true\n  color: \"#ffffff\"\n  image: \"assets/Splashlogo.png\"\n"),
         QStringLiteral("a: 1") + splashBlock(QStringLiteral("#2196f3")),
         {updated}},
        {"a hand-written one: comments, four spaces, dark mode and overrides kept or set",
         QStringLiteral("flutter_native_splash:\n"
                        "    # The background.\n"
                        "    background_image: assets/bg.png # gradient\n"
                        "    #color: \"#42a5f5\"\n"
                        "    color_dark: \"#000000\"\n"
                        "    image_android: 'assets/old.png'\n"
                        "    android_12:\n"
                        "        icon_background_color: \"#111111\"\n"
                        "        color: \"#222222\"  # keep me\n"
                        "    web: false\n"
                        "\n"
                        "# The end.\n"
                        "flutter:\n  uses-material-design: true\n"),
         QStringLiteral("flutter_native_splash:\n"
                        "    # The background.\n"
                        "    # background_image: assets/bg.png # gradient\n"
                        "    #color: \"#42a5f5\"\n"
                        "    color_dark: \"#000000\"\n"
                        "    image_android: \"assets/Splashlogo.png\"\n"
                        "    android_12:\n"
                        "        icon_background_color: \"#111111\"\n"
                        "        color: \"#2196f3\"  # keep me\n"
                        "        image: \"assets/Splashlogo.png\"\n"
                        "    web: false\n"
                        "    color: \"#2196f3\"\n"
                        "    image: \"assets/Splashlogo.png\"\n"
                        "\n"
                        "# The end.\n"
                        "flutter:\n  uses-material-design: true\n"),
         {updated, QStringLiteral("image_android now name the new logo as well."),
          QStringLiteral("background_image turned into comments: the generator takes a colour "
                         "or a background image, not both."),
          QStringLiteral("The section keeps the splash screen off for web.")}},
        {"CRLF line ends stay",
         QStringLiteral("flutter_native_splash:\r\n  color: \"#2196f3\"\r\n  image: "
                        "assets/Splashlogo.png\r\n"),
         QStringLiteral("flutter_native_splash:\r\n  color: \"#2196f3\"\r\n  image: "
                        "assets/Splashlogo.png\r\n  android_12:\r\n    color: \"#2196f3\"\r\n"
                        "    image: \"assets/Splashlogo.png\"\r\n"),
         {updated}},
    };
    // The file name handed in here turns up again in the notes and in the reasons for a refusal.
    expectEdits(cases, [](const QString &text) {
        return withSplash(text, QStringLiteral("pubspec.yaml"), QStringLiteral("#2196f3"));
    });
}

TEST(GeneratorConfig, IconSectionsAreChangedInPlace)
{
    const QString updated = QStringLiteral("Updated image_path in the icons_launcher section of "
                                           "icons_launcher.yaml; its other keys are kept.");
    // mid(2) drops the block's two leading line feeds, as an empty file has no earlier line to
    // part from. In the last case only the android entry has an image_path to change; ios has none
    // and is given none.
    const std::vector<EditCase> cases = {
        {"none", QString(), iconBlock().mid(2), {}},
        {"ours", iconBlock().mid(2), iconBlock().mid(2), {}},
        {"another shape with platform images",
         QStringLiteral(
             "icons_launcher:\n  image_path: \"assets/icon.png\"\n  platforms:\n"
             "    android:\n      enable: true\n      image_path: \"assets/a.png\"\n"
             "      adaptive_background_color: '#ffffff'\n    ios:\n      enable: true\n"),
         QStringLiteral(
             "icons_launcher:\n  image_path: \"assets/Applogo.png\"\n  platforms:\n"
             "    android:\n      enable: true\n      image_path: \"assets/Applogo.png\"\n"
             "      adaptive_background_color: '#ffffff'\n    ios:\n      enable: true\n"),
         {updated, QStringLiteral("platforms.android.image_path now name the new icon as well.")}},
    };
    expectEdits(cases, [](const QString &text) {
        return withIcon(text, QStringLiteral("icons_launcher.yaml"));
    });
}

// What cannot be changed safely is refused with the reason, and the file is left as it is.
TEST(GeneratorConfig, SectionsItCannotChangeAreRefused)
{
    // Each reason is the beginning of the message and not all of it, so the wording after it can
    // change without touching this table.
    const struct
    {
        const char *name;
        QString text;
        const char *reason;
    } cases[] = {
        {"written twice (an earlier tool appended a second)",
         QStringLiteral("flutter_native_splash:\n  color: \"#ffffff\"\n\nflutter_native_splash:\n"
                        "  color: \"#000000\"\n"),
         "pubspec.yaml holds the flutter_native_splash section 2 times, which pub refuses."},
        {"a flow mapping", QStringLiteral("flutter_native_splash: {color: \"#ffffff\"}\n"),
         "The flutter_native_splash entry of pubspec.yaml is written on one line"},
        {"a key twice", QStringLiteral("flutter_native_splash:\n  color: a\n  color: b\n"),
         "pubspec.yaml holds color twice in one section"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            withSplash(c.text, QStringLiteral("pubspec.yaml"), QStringLiteral("#2196f3"));
            // ADD_FAILURE notes the miss and lets the loop go on to the next case, where FAIL
            // would leave the test.
            ADD_FAILURE() << "not refused";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.kind(), FailureKind::Input);
            EXPECT_TRUE(failure.message().startsWith(QString::fromUtf8(c.reason)))
                << failure.message().toStdString();
        }
    }
}

TEST(GeneratorConfig, HelperPackagesGoWhereTheirReadmesSay)
{
    // icons_launcher stands only in a comment here, so it counts as absent and a command is given.
    // sdk is a key nested under flutter and not a package of its own, so it counts as absent too.
    // The two packages that are really listed, one in each section, give an empty command. The
    // last argument decides on the dev: prefix.
    const QString pubspec = QStringLiteral(
        "name: a\ndependencies:\n  flutter:\n    sdk: flutter\n  flutter_native_splash: ^2.4.1\n"
        "  # icons_launcher: ^3.0.0\ndev_dependencies:\n  rename_app: ^1.6.1\n");
    EXPECT_EQ(HelperPackages::addCommand(pubspec, QStringLiteral("icons_launcher"), true),
              QStringLiteral("flutter pub add dev:icons_launcher"));
    EXPECT_EQ(HelperPackages::addCommand(pubspec, QStringLiteral("flutter_native_splash"), false),
              QString());
    EXPECT_EQ(HelperPackages::addCommand(pubspec, QStringLiteral("rename_app"), true), QString());
    EXPECT_EQ(HelperPackages::addCommand(pubspec, QStringLiteral("sdk"), false),
              QStringLiteral("flutter pub add sdk"));
}

TEST(GeneratorConfig, SplashColours)
{
    // One # and exactly six hex digits, in either case. The bad value ending in a line feed
    // matters if the check is a regular expression: $ also matches before a final line feed and
    // would let it through.
    for (const char *good : {"#2196f3", "#2196F3", "#000000", "#aBcDeF"})
        EXPECT_TRUE(isValidSplashColour(QString::fromUtf8(good))) << good;
    for (const char *bad : {"#12345G", "#123456FF", "2196f3", "#2196f", "#2196f3\n", "", "##2196f"})
        EXPECT_FALSE(isValidSplashColour(QString::fromUtf8(bad))) << bad;
    // The top byte, ff in both numbers, is left out of the text. The rest is padded to six digits,
    // so 0xff000000 gives #000000 and not #0.
    EXPECT_EQ(splashColourText(0xff2196f3u), QStringLiteral("#2196f3"));
    EXPECT_EQ(splashColourText(0xff000000u), QStringLiteral("#000000"));
}

TEST(PackageName, Format)
{
    // At least two parts joined by single dots, in lower-case letters, digits and underscores. The
    // first part must start with a letter, while a later one may be a lone underscore, as in a._
    // here.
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
    // The word applicationId in a comment must not be taken for the setting, and a value that is
    // unquoted or broken across two lines gives no id. The Kotlin script ends with its blocks
    // still open and is read all the same.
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
        // A new folder for each case, so that no build.gradle of an earlier case lies beside the
        // script being read.
        QTemporaryDir dir;
        writeUtf8FileAtomically(dir.filePath(QStringLiteral("pubspec.yaml")),
                                QStringLiteral("name: shop_app\n"));
        // Nothing here makes android/app first, so the case relies on the writer creating the
        // missing folders.
        writeUtf8FileAtomically(
            dir.filePath(QStringLiteral("android/app/")) + QString::fromUtf8(c.script), c.text);
        EXPECT_EQ(readPackageName(ProjectFolder::check(dir.path())), c.expected);
    }
    // A project without an Android build script gives no value and no failure.
    QTemporaryDir bare;
    writeUtf8FileAtomically(bare.filePath(QStringLiteral("pubspec.yaml")), QString());
    EXPECT_EQ(readPackageName(ProjectFolder::check(bare.path())), std::nullopt);
}

} // namespace
