/*
 * Checks the scanner that finds blocks and statements in Groovy and Kotlin build scripts without
 * being misled by braces in comments and strings. A Script is made from the text and its language;
 * blocks gives the tree, which outline flattens into one string for comparison. find follows a
 * path of names to one block, and statements lists what that block holds directly. Positions are
 * offsets into the original text, so a caller can cut or replace there. The remaining tests cover
 * the indent unit, the helpers that read a single statement, and very long input.
 */
#include "tools/gradle_script.h"

#include <gtest/gtest.h>

namespace {

using GradleScript::Block;
using GradleScript::Language;
using GradleScript::Script;

// The blocks by name, children in brackets: "android[buildTypes[release]]".
QString outline(const std::vector<Block> &blocks)
{
    QStringList parts;
    for (const Block &block : blocks) {
        QString part = block.name;
        // Brackets appear only around children, so a block with nothing but comments or strings
        // inside reads the same as an empty one.
        if (!block.children.empty())
            part += u'[' + outline(block.children) + u']';
        parts << part;
    }
    // A name may hold spaces itself: "if (f.exists()) else y" stands for three sibling blocks.
    return parts.join(u' ');
}

struct BlockCase
{
    const char *name;
    Language language;
    QString text;
    QString outline;
};

TEST(GradleScript, FindsTheBlocksOfTheCodeOnly)
{
    const auto G = Language::Groovy;
    const auto K = Language::Kotlin;
    const BlockCase cases[] = {
        {"a line comment holds a brace", G,
         "android { // } not the end\n  buildTypes { release { } }\n}",
         "android[buildTypes[release]]"},
        {"a block comment holds braces", G, "android { /* { { */ defaultConfig { } }",
         "android[defaultConfig]"},
        {"Groovy's block comments end at the first end", G, "android { /* /* */ } x { }",
         "android x"},
        {"Kotlin's nest", K, "android { /* /* */ } */ x { } }", "android[x]"},
        {"single and double-quoted strings", G,
         "android { a \"}\" ; b '{' ; c \"\\\"}\" ; d '\\'{' ; e { } }", "android[e]"},
        {"Groovy's triple-quoted strings, escapes in both", G,
         "android { a '''}\n{''' ; b \"\"\"{\\\"}\"\"\" ; c { } }", "android[c]"},
        {"Kotlin's raw strings take no escape, and end at their last quotes", K,
         "android { a = \"\"\"{ \\\"\"\" ; b = \"\"\"}\"\"\"\" ; c { } }", "android[c]"},
        {"an interpolation holds braces and strings of its own", K,
         "android { a = \"${m[\"}\"]} ${ if (x) { 1 } else { 2 } }\" ; b { } }", "android[b]"},
        {"Groovy GString with a closure inside", G,
         "android { a \"${list.collect { \"${it}}\" }}\" ; b { } }", "android[b]"},
        {"a dollar without a brace is text", G, "android { a \"$x}\" ; b { } }", "android[b]"},
        {"the ways of naming a container's element", K,
         "buildTypes { release { } getByName(\"release\") { } named('profile') { } "
         "create(\"staging\") {} register(\"qa\") {} maybeCreate(\"x\") {} "
         "getByName(\"debug\").apply { } }",
         "buildTypes[release release profile staging qa x getByName(\"debug\").apply]"},
        {"a head is the code on its line since the last brace or semicolon", G,
         "if (f.exists()) { a() } else { b() }\nx = 1; y {\n}", "if (f.exists()) else y"},
        {"blocks that never close run to the end", G, "android {\n  buildTypes {\n    release {",
         "android[buildTypes[release]]"},
        {"a closing brace too many is ignored", G, "} android { } }", "android"},
        {"an unclosed string ends with its line", G, "android { a \"{\n b { } }", "android[b]"},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Script script(c.text, c.language);
        // A wrong guess about one string or comment shifts the braces after it, so most cases put
        // a further block behind the tricky part and expect it at the right level.
        EXPECT_EQ(outline(script.blocks()).toStdString(), c.outline.toStdString());
    }
}

TEST(GradleScript, BlockPositionsAndStatementsOutsideNestedBlocks)
{
    const QString text = QStringLiteral("android {\n"
                                        "    buildTypes {\n"
                                        "        release {\n"
                                        "            minifyEnabled true // keep { this }\n"
                                        "            ndk { debugSymbolLevel 'FULL' }\n"
                                        "            signingConfig signingConfigs.debug; x 1\n"
                                        "            proguardFiles(\n"
                                        "                'a.pro')\n"
                                        "        }\n"
                                        "    }\n"
                                        "}\n");
    const Script script(text, Language::Groovy);
    const Block *release = script.find(
        {QStringLiteral("android"), QStringLiteral("buildTypes"), QStringLiteral("release")});
    // ASSERT and not EXPECT, because the next lines read through the pointer.
    ASSERT_NE(release, nullptr);
    // headStart is the first character of the name, after the indent, and open is the brace
    // itself, so the blank between them is part of the cut.
    EXPECT_EQ(text.sliced(release->headStart, release->open - release->headStart),
              QStringLiteral("release "));
    EXPECT_EQ(text[release->close], u'}');
    EXPECT_EQ(script.lineIndent(release->close), QStringLiteral("        "));
    EXPECT_TRUE(script.startsLine(release->close));
    // Each name in the path must be a direct child of the one before. release lies in buildTypes,
    // so the shorter path finds nothing.
    EXPECT_EQ(script.find({QStringLiteral("android"), QStringLiteral("release")}), nullptr);

    QStringList codes;
    for (const GradleScript::Statement &statement : script.statements(release))
        codes << statement.code;
    // The ndk block is left out with all it holds, and so is the comment with its braces. A
    // semicolon splits a line into two statements, while an open parenthesis carries one over the
    // line end, with the line feed and indent kept in its code.
    EXPECT_EQ(codes, (QStringList{QStringLiteral("minifyEnabled true"),
                                  QStringLiteral("signingConfig signingConfigs.debug"),
                                  QStringLiteral("x 1"),
                                  QStringLiteral("proguardFiles(\n                'a.pro')")}));
    // end lies one past the last character, and the range stops before the blank and the comment
    // that follow.
    const GradleScript::Statement first = script.statements(release).front();
    EXPECT_EQ(text.sliced(first.start, first.end - first.start),
              QStringLiteral("minifyEnabled true"));
}

TEST(GradleScript, IndentUnitIsTheFilesOwn)
{
    // Without an indented line the unit is four spaces. In the last case the whole script is
    // shifted by two, so the unit is the step between the levels, 6 - 2 = 4, and not the six
    // blanks of the inner line.
    const struct
    {
        QString text;
        QString unit;
    } cases[] = {
        {"plugins {\n  id 'x'\n}\n", "  "},
        {"\nandroid {\n\n\tnamespace 'x'\n}\n", "\t"},
        {"android { }\n", "    "},
        {"  android {\n      a 1\n  }\n", "    "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Script(c.text, Language::Groovy).indentUnit(), c.unit) << c.text.toStdString();
}

TEST(GradleScript, ReadsWhichSigningConfigurationAStatementNames)
{
    // No value means that the statement does not set signingConfig at all; "?" means that it does,
    // but to something whose name cannot be read from it. Where an if chooses between two, the
    // first one named counts, here release.
    const struct
    {
        const char *statement;
        std::optional<QString> named;
    } cases[] = {
        {"signingConfig signingConfigs.debug", QStringLiteral("debug")},
        {"signingConfig = signingConfigs.debug", QStringLiteral("debug")},
        {"signingConfig signingConfigs.release", QStringLiteral("release")},
        {"signingConfig = signingConfigs.getByName(\"release\")", QStringLiteral("release")},
        {"signingConfig signingConfigs.getByName('upload')", QStringLiteral("upload")},
        {"signingConfig = signingConfigs[\"prod\"]", QStringLiteral("prod")},
        {"signingConfig = if (f.exists()) signingConfigs.getByName(\"release\") else "
         "signingConfigs.getByName(\"debug\")",
         QStringLiteral("release")},
        {"signingConfig = mySigning", QStringLiteral("?")},
        {"signingConfigs.debug", std::nullopt},
        {"signingConfigX = signingConfigs.debug", std::nullopt},
        {"minifyEnabled true", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GradleScript::signingConfigNamed(QString::fromUtf8(c.statement)), c.named)
            << c.statement;
    }
    // The quotes are removed and escapes resolved. A string with an interpolation has no fixed
    // value, so it gives none.
    EXPECT_EQ(GradleScript::plainString(u"'a.b'"), QStringLiteral("a.b"));
    EXPECT_EQ(GradleScript::plainString(u"\"a\\\"b\""), QStringLiteral("a\"b"));
    EXPECT_EQ(GradleScript::plainString(u"\"${x}\""), std::nullopt);
    EXPECT_EQ(GradleScript::plainString(u"x"), std::nullopt);
    // Unlike plainString, this leaves the quotes on the value. The name must match as a whole
    // word, or applicationIdSuffix would be read as the id.
    EXPECT_EQ(GradleScript::assignedValue(u"applicationId = \"a.b\"", u"applicationId"),
              QStringLiteral("\"a.b\""));
    EXPECT_EQ(GradleScript::assignedValue(u"applicationId 'a.b'", u"applicationId"),
              QStringLiteral("'a.b'"));
    EXPECT_EQ(GradleScript::assignedValue(u"applicationIdSuffix '.dev'", u"applicationId"),
              std::nullopt);
}

TEST(GradleScript, LongInputsStayLinear)
{
    // A million braces on one line, and an interpolation nested far past what a script holds.
    const QString braces = QStringLiteral("a {").repeated(1'000'000);
    // No brace closes, so each later block lies inside the first and a single one is left at the
    // top level.
    EXPECT_EQ(Script(braces, Language::Groovy).blocks().size(), 1u);
    const QString nested = QStringLiteral("x = \"${\"").repeated(100'000);
    const Script deep(nested, Language::Kotlin);
    // The first string opens an interpolation that never ends, so the braces after it belong to
    // that string and none starts a block.
    EXPECT_TRUE(deep.blocks().empty());
}

} // namespace
