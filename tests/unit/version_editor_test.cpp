/*
 * Checks the VersionEditor functions that find, replace and validate a version with its build
 * number in YAML-like text. Finding is lenient and replacing acts on the first match alone, while
 * the two validators are strict and judge the version and the build number separately. The tests
 * share no state, so they can run in any order.
 */
#include "tools/version_editor.h"

#include <gtest/gtest.h>

using namespace VersionEditor;

namespace {

TEST(VersionEditor, FindsTheFirstFieldOfTheRecognisedForm)
{
    struct Case
    {
        const char *name;
        QString text;
        // nullopt means that no field in the text has the wanted form.
        std::optional<QString> version;
    };
    // A match needs digits or dots, a plus and at least one digit, and ends where the digits do:
    // "1.2+34 # x" gives "1.2+34".
    const Case cases[] = {
        {"starter line", QStringLiteral("name: a\nversion: 1.0.0+1\n"), QStringLiteral("1.0.0+1")},
        {"no build number counts as none", QStringLiteral("version: 1.0.0\n"), std::nullopt},
        {"later field of the right form", QStringLiteral("version: 1.0.0\nversion: 2.0.0+3\n"),
         QStringLiteral("2.0.0+3")},
        {"white space and a line break before the value",
         QStringLiteral("version:\u00a0\n  1.2+34 # x"), QStringLiteral("1.2+34")},
        {"U+0085 is no white space", QStringLiteral("version:\u00851.0.0+1"), std::nullopt},
        {"any digits and dots", QStringLiteral("version: ..9+0"), QStringLiteral("..9+0")},
        {"inside a longer key too", QStringLiteral("sdk_version: 3.0.0+2"),
         QStringLiteral("3.0.0+2")},
        {"plus without digits", QStringLiteral("version: 1.0.0+\nversion: 1+a"), std::nullopt},
        {"case-sensitive", QStringLiteral("Version: 1.0.0+1"), std::nullopt},
        {"empty", QString(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.text), c.version);
    }
}

TEST(VersionEditor, ReplacesOnlyTheMatchedText)
{
    // The three spaces after the colon become one, and the second field stays although it would
    // match by itself.
    EXPECT_EQ(replace(QStringLiteral("a: 1\nversion:   1.0.0+1 # keep\nb: version: 9.9.9+9\n"),
                      QStringLiteral("2.1.0+7")),
              QStringLiteral("a: 1\nversion: 2.1.0+7 # keep\nb: version: 9.9.9+9\n"));
    // The replacement is literal: "$&" and "$1" stay as they are.
    EXPECT_EQ(replace(QStringLiteral("version: 1.0.0+1"), QStringLiteral("$&$1")),
              QStringLiteral("version: $&$1"));
    // Without a match the result is nullopt, not the unchanged text, so a caller can tell the two
    // apart.
    EXPECT_EQ(replace(QStringLiteral("version: 1.0.0\n"), QStringLiteral("2.0.0+1")), std::nullopt);
}

TEST(VersionEditor, ValidatesVersionAndBuildNumber)
{
    for (const char *good : {"1.0.0", "10.200.3000", "0.0.0"})
        EXPECT_TRUE(isValidVersion(QString::fromUtf8(good))) << good;
    // The trailing line break matters because a regular expression's $ can match before it; the
    // last entry has digits outside ASCII.
    for (const char *bad :
         {"1.2", "1.2.3.4", "1.2.3\n", " 1.2.3", "1..3", "a.b.c", "1.2.3+4", "", "١.٢.٣"})
        EXPECT_FALSE(isValidVersion(QString::fromUtf8(bad))) << bad;
    for (const char *good : {"0", "7", "123456"})
        EXPECT_TRUE(isValidBuildNumber(QString::fromUtf8(good))) << good;
    // Signs and spaces must fail here, though QString::toInt would accept "+1" and "1 ".
    for (const char *bad : {"1a", "", "-1", "1 ", "+1", "٣"})
        EXPECT_FALSE(isValidBuildNumber(QString::fromUtf8(bad))) << bad;
}

TEST(VersionEditor, TenMegabytesWithoutAMatch)
{
    QString text;
    // Each line starts like a match and fails for want of a plus, so the search must give up
    // 500,000 times.
    for (int i = 0; i < 500'000; ++i)
        text += QStringLiteral("version: 1.2.3.4\n");
    EXPECT_EQ(find(text), std::nullopt);
}

} // namespace
