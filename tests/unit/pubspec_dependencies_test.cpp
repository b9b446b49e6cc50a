/*
 * Checks, on whole pubspec texts, how dependency names are added to a pubspec. Each table row
 * pairs a text and a list of names with the outcome, and one loop compares the returned text, the
 * names reported as added and the lines written for them. Rows based on the default pubspec build
 * their expected text with `defaultWith`. Two further tests cover the set of names found in a text
 * and inputs of about ten million characters.
 */
#include "ai/pubspec_dependencies.h"

#include <gtest/gtest.h>

namespace {

// Puts `lines` straight after the `cupertino_icons` entry, the place where the rows expect new
// names in the default text. The entry is matched with its version and line feed: if the default
// pubspec words it differently, nothing is replaced and the rows that expect an addition fail.
QString defaultWith(const QString &lines)
{
    QString text = PubspecDependencies::defaultPubspec();
    text.replace(QLatin1String("  cupertino_icons: ^1.0.2\n"),
                 QLatin1String("  cupertino_icons: ^1.0.2\n") + lines);
    return text;
}

TEST(PubspecDependencies, AddsNewNamesAtTheEndOfTheSection)
{
    struct Case
    {
        const char *title;
        QString pubspec;
        QStringList names;
        QString expected;
        // Trimmed, without repeats and in the order given: " http " followed by "http" is one
        // entry.
        QStringList added;
    };
    const QString noSection = QStringLiteral("name: app\nflutter:\n  uses-material-design: true\n");
    // Names are looked up in the section alone, nested keys included: `sdk` under `flutter` is
    // present, while `lints` under `dev_dependencies` is still added. In that row the line `#
    // note: pinned` accounts for "# note" but not for "note", and the new lines go after the blank
    // line, directly before the key that ends the section.
    const Case cases[] = {
        {"default pubspec, two names",
         PubspecDependencies::defaultPubspec(),
         {QStringLiteral("http"), QStringLiteral("provider")},
         defaultWith(QStringLiteral("  http:\n  provider:\n")),
         {QStringLiteral("http"), QStringLiteral("provider")}},
        {"present names, nested keys and twice-given names",
         PubspecDependencies::defaultPubspec(),
         {QStringLiteral("flutter"), QStringLiteral("cupertino_icons"), QStringLiteral("sdk"),
          QStringLiteral(" http "), QStringLiteral("http")},
         defaultWith(QStringLiteral("  http:\n")),
         {QStringLiteral("http")}},
        {"all present: unchanged",
         PubspecDependencies::defaultPubspec(),
         {QStringLiteral("flutter"), QStringLiteral("cupertino_icons")},
         PubspecDependencies::defaultPubspec(),
         {}},
        {"names compare case-sensitively",
         PubspecDependencies::defaultPubspec(),
         {QStringLiteral("Flutter")},
         defaultWith(QStringLiteral("  Flutter:\n")),
         {QStringLiteral("Flutter")}},
        {"no dependencies key: a new block at the end",
         noSection,
         {QStringLiteral("http")},
         noSection + QStringLiteral("\ndependencies:\n  flutter:\n    sdk: flutter\n  http:"),
         {QStringLiteral("http")}},
        {"section at the end of the text",
         QStringLiteral("name: a\ndependencies:\n  flutter:\n    sdk: flutter"),
         {QStringLiteral("x")},
         QStringLiteral("name: a\ndependencies:\n  flutter:\n    sdk: flutter\n  x:"),
         {QStringLiteral("x")}},
        {"section ending with a blank line and comments",
         QStringLiteral("dependencies:\n  flutter:\n    sdk: flutter\n  # note: "
                        "pinned\n\ndev_dependencies:\n  lints:\n"),
         {QStringLiteral("note"), QStringLiteral("# note"), QStringLiteral("lints")},
         QStringLiteral("dependencies:\n  flutter:\n    sdk: flutter\n  # note: pinned\n\n  "
                        "note:\n  lints:\ndev_dependencies:\n  lints:\n"),
         {QStringLiteral("note"), QStringLiteral("lints")}},
        {"the first \"dependencies:\" anywhere starts the section",
         QStringLiteral("dev_dependencies:\n  test:\ndependencies:\n  flutter:\n"),
         {QStringLiteral("http")},
         QStringLiteral("dev_dependencies:\n  test:\n  http:\ndependencies:\n  flutter:\n"),
         {QStringLiteral("http")}},
        {"only a line feed, word characters and a colon end the section",
         QStringLiteral("dependencies:\n  a: 1\n\tb:\n-c:\nd e:\nnext:\n"),
         {QStringLiteral("z")},
         QStringLiteral("dependencies:\n  a: 1\n\tb:\n-c:\nd e:\n  z:\nnext:\n"),
         {QStringLiteral("z")}},
        {"carriage returns stay where they are",
         QStringLiteral("dependencies:\r\n  flutter:\r\ndev_dependencies:\r\n"),
         {QStringLiteral("http")},
         QStringLiteral("dependencies:\r\n  flutter:\r\n  http:\ndev_dependencies:\r\n"),
         {QStringLiteral("http")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const PubspecDependencies::Addition addition = PubspecDependencies::add(c.pubspec, c.names);
        EXPECT_EQ(addition.text, c.expected);
        EXPECT_EQ(addition.added, c.added);
        QStringList lines;
        // The reported lines carry no line feed, and the `flutter` entry written along with a new
        // block is not among them.
        for (const QString &name : c.added)
            lines.append(QStringLiteral("  ") + name + u':');
        EXPECT_EQ(addition.newLines, lines);
    }
}

TEST(PubspecDependencies, PresentNames)
{
    const QSet<QString> expected{QStringLiteral("flutter"), QStringLiteral("sdk"),
                                 QStringLiteral("cupertino_icons")};
    EXPECT_EQ(PubspecDependencies::presentNames(PubspecDependencies::defaultPubspec()), expected);
    EXPECT_TRUE(PubspecDependencies::presentNames(QStringLiteral("name: x\n")).isEmpty());
}

TEST(PubspecDependencies, HugeTextsStayLinear)
{
    // The three shapes are many short lines, one endless line and blank lines alone; none holds a
    // key that would end the section.
    const qsizetype size = 10 * 1024 * 1024;
    const QString texts[] = {
        QStringLiteral("dependencies:") + QStringLiteral("\nabc").repeated(size / 4),
        QStringLiteral("dependencies:\n") + QString(size, u'a'),
        QStringLiteral("dependencies:") + QString(size, u'\n'),
    };
    for (const QString &text : texts) {
        const PubspecDependencies::Addition addition =
            PubspecDependencies::add(text, {QStringLiteral("http")});
        // One line feed plus the seven characters of "  http:" make 8. If the section were not
        // found, the text would grow by a whole `dependencies:` block instead.
        EXPECT_EQ(addition.text.size(), text.size() + 8);
    }
}

} // namespace
