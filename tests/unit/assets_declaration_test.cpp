/*
 * Runs the pubspec edit over a table of texts, each with the exact result expected. Every row goes
 * through declare twice: the first result must equal the expected text, and the second call must
 * leave that result alone. The rows settle which flutter: section and which assets key count,
 * where a new key or list item goes, and which inputs come back unchanged. Because whole texts are
 * compared, white space, comments and line ends elsewhere in the text are checked too.
 */
#include "tools/assets_declaration.h"

#include <gtest/gtest.h>

using AssetsDeclaration::declare;

namespace {

TEST(AssetsDeclaration, DeclaresTheFolderOnce)
{
    // A row holds whole texts rather than fragments, so a change outside the inserted lines fails
    // as well.
    struct Case
    {
        const char *name;
        QString pubspec;
        // Equal to pubspec in the rows marked unchanged, where the folder is already listed or no
        // top-level flutter: exists.
        QString expected;
    };
    // A new key goes before the first blank line or the next top-level key after flutter:,
    // otherwise at the very end of the text. There it brings its own line feed, so "flutter:\n"
    // gains an empty line and "flutter:" does not. The new key takes the indentation of its
    // siblings: beside keys at four spaces it stands at four and its item at six. With an existing
    // key the folder becomes the first item, at the indentation of the items already there, or
    // right after the bracket of a flow list. Quoted 'assets/' counts as listed, while
    // assets/images/ does not.
    const Case cases[] = {
        {"starter: the dependency entry before the section is not the section",
         QStringLiteral("dependencies:\n  flutter:\n    sdk: flutter\n\nflutter:\n\n  "
                        "uses-material-design: true\n"),
         QStringLiteral("dependencies:\n  flutter:\n    sdk: flutter\n\nflutter:\n  assets:\n    - "
                        "assets/\n\n  uses-material-design: true\n")},
        {"end of the first paragraph",
         QStringLiteral("name: a\nflutter:\n  uses-material-design: true\n\n  # fonts:\n"),
         QStringLiteral("name: a\nflutter:\n  uses-material-design: true\n  assets:\n    - "
                        "assets/\n\n  # fonts:\n")},
        {"section at the start of the text", QStringLiteral("flutter:\n  a: 1\n\nb: 2\n"),
         QStringLiteral("flutter:\n  a: 1\n  assets:\n    - assets/\n\nb: 2\n")},
        {"flutter: as the last line", QStringLiteral("name: a\nflutter:"),
         QStringLiteral("name: a\nflutter:\n  assets:\n    - assets/")},
        {"flutter: last, with a line feed", QStringLiteral("name: a\nflutter:\n"),
         QStringLiteral("name: a\nflutter:\n\n  assets:\n    - assets/")},
        {"no top-level section: unchanged",
         QStringLiteral("name: a\ndependencies:\n  flutter:\n    sdk: flutter\n"),
         QStringLiteral("name: a\ndependencies:\n  flutter:\n    sdk: flutter\n")},
        {"declared already: unchanged",
         QStringLiteral("flutter:\n  assets:\n    - assets/\n    - images/\n"),
         QStringLiteral("flutter:\n  assets:\n    - assets/\n    - images/\n")},
        {"next section follows without a blank line: the declaration stays in this one",
         QStringLiteral("flutter:\n  uses-material-design: true\nflutter_native_splash:\n  color: "
                        "\"#ffffff\"\n\n"),
         QStringLiteral("flutter:\n  uses-material-design: true\n  assets:\n    - "
                        "assets/\nflutter_native_splash:\n  color: \"#ffffff\"\n\n")},
        {"existing assets key: the folder joins its list",
         QStringLiteral(
             "flutter:\n  uses-material-design: true\n  assets:\n    - images/logo.png\n\n"),
         QStringLiteral("flutter:\n  uses-material-design: true\n  assets:\n    - assets/\n    - "
                        "images/logo.png\n\n")},
        {"existing key lists the folder further down: unchanged",
         QStringLiteral("flutter:\n  assets:\n    - images/\n    - 'assets/'\n"),
         QStringLiteral("flutter:\n  assets:\n    - images/\n    - 'assets/'\n")},
        {"existing key with items at its own indentation",
         QStringLiteral("flutter:\n    assets:\n    - images/\n"),
         QStringLiteral("flutter:\n    assets:\n    - assets/\n    - images/\n")},
        {"existing empty key after comments and blank lines",
         QStringLiteral("flutter:\n\n  # comment\n  assets: # none yet\n\nx: 1\n"),
         QStringLiteral("flutter:\n\n  # comment\n  assets: # none yet\n    - assets/\n\nx: 1\n")},
        {"existing flow list", QStringLiteral("flutter:\n  assets: [images/]\n"),
         QStringLiteral("flutter:\n  assets: [assets/, images/]\n")},
        {"a commented-out key is no key",
         QStringLiteral("flutter:\n\n  # assets:\n  #   - images/a.png\n"),
         QStringLiteral(
             "flutter:\n  assets:\n    - assets/\n\n  # assets:\n  #   - images/a.png\n")},
        {"a deeper assets key is not the section's",
         QStringLiteral("flutter:\n  fonts:\n    - family: A\n      assets:\n        - x\n"),
         QStringLiteral("flutter:\n  fonts:\n    - family: A\n      assets:\n        - x\n\n  "
                        "assets:\n    - assets/")},
        {"a longer entry under assets/ is not the folder",
         QStringLiteral(
             "flutter:\n  uses-material-design: true\n  assets:\n    - assets/images/\n"),
         QStringLiteral("flutter:\n  uses-material-design: true\n  assets:\n    - assets/\n    - "
                        "assets/images/\n")},
        {"a file in the folder is not the folder",
         QStringLiteral("flutter:\n  assets:\n    - assets/logo.png\n    - \"assets/a b.png\" # "
                        "quoted\n\nx: 1\n"),
         QStringLiteral("flutter:\n  assets:\n    - assets/\n    - assets/logo.png\n    - "
                        "\"assets/a b.png\" # quoted\n\nx: 1\n")},
        {"the declaration's text in another section does not count",
         QStringLiteral("flutter_gen:\n  assets:\n    - assets/\n\nflutter:\n  "
                        "uses-material-design: true\n\n"),
         QStringLiteral("flutter_gen:\n  assets:\n    - assets/\n\nflutter:\n  "
                        "uses-material-design: true\n  assets:\n    - assets/\n\n")},
        {"nor in a block of text before the section",
         QStringLiteral(
             "description: |\n  assets:\n    - assets/\nflutter:\n  uses-material-design: true\n"),
         QStringLiteral("description: |\n  assets:\n    - assets/\nflutter:\n  "
                        "uses-material-design: true\n\n  assets:\n    - assets/")},
        {"listed further down a flow list: unchanged",
         QStringLiteral("flutter:\n  assets: [images/, 'assets/']\n"),
         QStringLiteral("flutter:\n  assets: [images/, 'assets/']\n")},
        {"keys indented by four: the new key beside them",
         QStringLiteral("flutter:\n    uses-material-design: true\n\nx: 1\n"),
         QStringLiteral(
             "flutter:\n    uses-material-design: true\n    assets:\n      - assets/\n\nx: 1\n")},
        {"CRLF key line keeps its line ends",
         QStringLiteral("flutter:\r\n  assets:\r\n    - images/\r\n"),
         QStringLiteral("flutter:\r\n  assets:\r\n    - assets/\r\n    - images/\r\n")},
    };
    for (const Case &c : cases) {
        // The rows share the assertions below, so the trace is what tells which row failed.
        SCOPED_TRACE(c.name);
        const QString once = declare(c.pubspec);
        // Converted to std::string so that a failure prints both texts in readable form.
        EXPECT_EQ(once.toStdString(), c.expected.toStdString());
        // The edit must recognise its own output. If it did not, each run would add another entry:
        // "flutter:\n  assets: [assets/, images/]" would gain a second assets/ at the front.
        EXPECT_EQ(declare(once).toStdString(), once.toStdString());
    }
}

} // namespace
