/*
 * Runs whole answers through the parser and compares what comes out: files with their names and
 * code, dependency names, the fixed record fields and the console text. Each table row holds an
 * answer with its expected outcome, and one loop turns the UTF-16 literals into Qt types and
 * checks them, with a fresh console capture per row. The remaining tests pin the placeholder app,
 * which stands in when no code is found, and feed in very large answers.
 */
#include "ai/response_parser.h"

#include "support/console_capture.h"

#include <gtest/gtest.h>

namespace {

struct File
{
    // With a "/" in the marker just the last part of the path is kept, so
    // "lib/screens/home_page.dart" becomes "home_page.dart". The cut is literal, which is why
    // "home_page.dart // Use simple filenames" ends up as " Use simple filenames", leading space
    // included.
    const char16_t *name;
    // Trailing white space is gone, while blank lines inside the code stay.
    const char16_t *code;
};

// Text before the first marker is read like a file, with its first line as the name: "Here is your
// app:" has no code after it and is skipped, but "Sure!" followed by a second line is kept as a
// file.
struct AnswerCase
{
    const char *title;
    const char16_t *answer;
    std::vector<File> files; // empty: the default main file alone
    // Items are trimmed and empty ones dropped, but repeats stay: "[http, ,
    // provider,device_preview ]" gives three names, and a list with http twice gives two.
    std::vector<const char16_t *> dependencies;
    // The two dependency messages come first, then the warnings about names and empty code, then
    // one message for each file kept. A file's line count is its line feeds plus one, so "import
    // 'a.dart';\n\nvoid main() {}" counts as 3.
    std::vector<const char16_t *> console; // every console line, in order
};

// A dependency line is taken out together with the line breaks before it, and what follows the
// bracket joins the code above: "x  \n \n  // Dependencies: [a] tail" leaves "x   tail", two
// spaces from after the x and one from before the tail. A second such line stays in its file's
// code and counts as a line. The form without a space counts only in a readme, whose file is
// removed if it supplied the names; if a regular line supplied them, the readme stays, cut at that
// point.
const AnswerCase kCases[] = {
    {"one file, no dependency line",
     u"// File: main.dart\nvoid main() {}",
     {{u"main.dart", u"void main() {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 1 lines"}},
    {"several files, line counts, both marker forms",
     u"// File: main.dart\nimport 'a.dart';\n\nvoid main() {}\n//File: a.dart\nclass A {}\n",
     {{u"main.dart", u"import 'a.dart';\n\nvoid main() {}"}, {u"a.dart", u"class A {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 3 lines", u"Parsed file: a.dart with 1 lines"}},
    {"file in a folder",
     u"// File: lib/screens/home_page.dart\nclass Home {}",
     {{u"home_page.dart", u"class Home {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Invalid filename lib/screens/home_page.dart with folder path. Using "
      u"home_page.dart",
      u"Parsed file: home_page.dart with 1 lines"}},
    {"marker carrying a comment",
     u"// File: home_page.dart // Use simple filenames\nclass Home {}",
     {{u" Use simple filenames", u"class Home {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Invalid filename home_page.dart // Use simple filenames with folder path. Using  "
      u"Use simple filenames",
      u"Parsed file:  Use simple filenames with 1 lines"}},
    {"trailing separators are ignored, backslashes alone are no folder",
     u"// File: models/\nclass M {}\n// File: lib\\a.dart\nclass A {}\n// File: "
     u"C:/x\\b.dart\nclass B {}",
     {{u"models", u"class M {}"}, {u"lib\\a.dart", u"class A {}"}, {u"b.dart", u"class B {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Invalid filename models/ with folder path. Using models",
      u"Warning: Invalid filename C:/x\\b.dart with folder path. Using b.dart",
      u"Parsed file: models with 1 lines", u"Parsed file: lib\\a.dart with 1 lines",
      u"Parsed file: b.dart with 1 lines"}},
    {"dependency line with an empty item and a comment after the bracket",
     u"// File: main.dart\nvoid main() {}\n\n// Dependencies: [http, , provider,device_preview ] "
     u"// keep",
     {{u"main.dart", u"void main() {} // keep"}},
     {u"http", u"provider", u"device_preview"},
     {u"Raw dependencies section: http, , provider,device_preview ",
      u"Parsed dependencies: [http, provider, device_preview]",
      u"Parsed file: main.dart with 1 lines"}},
    {"dependency line spanning lines, duplicates kept",
     u"// File: main.dart\nx\n// Dependencies: [\n  http,\n  http\n]\n// File: b.dart\ny",
     {{u"main.dart", u"x"}, {u"b.dart", u"y"}},
     {u"http", u"http"},
     {u"Raw dependencies section: \n  http,\n  http\n", u"Parsed dependencies: [http, http]",
      u"Parsed file: main.dart with 1 lines", u"Parsed file: b.dart with 1 lines"}},
    {"only the first dependency line counts",
     u"// File: main.dart\nx\n// Dependencies: [a]\n// File: b.dart\ny\n// Dependencies: [b]",
     {{u"main.dart", u"x"}, {u"b.dart", u"y\n// Dependencies: [b]"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines", u"Parsed file: b.dart with 2 lines"}},
    {"dependency line without a space is no dependency line",
     u"// File: main.dart\nx\n//Dependencies: [http]",
     {{u"main.dart", u"x\n//Dependencies: [http]"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 2 lines"}},
    {"dependency line without a closing bracket",
     u"// File: main.dart\nx\n// Dependencies: [http",
     {{u"main.dart", u"x\n// Dependencies: [http"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 2 lines"}},
    {"dependency line not at a line start",
     u"// File: main.dart\nx; // Dependencies: [http]",
     {{u"main.dart", u"x; // Dependencies: [http]"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 1 lines"}},
    {"readme dependencies remove the readme file",
     u"// File: main.dart\nx\n// File: readme.dart\nHow to use\n//Dependencies: [http, "
     u"provider]\n// File: c.dart\nz",
     {{u"main.dart", u"x"}, {u"c.dart", u"z"}},
     {u"http", u"provider"},
     {u"Raw dependencies section: http, provider", u"Parsed dependencies: [http, provider]",
      u"Parsed file: main.dart with 1 lines", u"Parsed file: c.dart with 1 lines"}},
    {"readme code is cut at an unused dependency line",
     u"// File: README.dart\nHow to use\n//Dependencies: [x\n// File: main.dart\ny\n// "
     u"Dependencies: [a]",
     {{u"README.dart", u"How to use"}, {u"main.dart", u"y"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: README.dart with 1 lines", u"Parsed file: main.dart with 1 lines"}},
    {"two files with the same name",
     u"// File: a.dart\none\n// File: a.dart\ntwo",
     {{u"a.dart", u"one"}, {u"a.dart", u"two"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: a.dart with 1 lines", u"Parsed file: a.dart with 1 lines"}},
    {"fenced answer",
     u"```dart\n// File: main.dart\nvoid main() {}\n```\n",
     {{u"main.dart", u"void main() {}"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 1 lines"}},
    {"a fence of another language leaves its name",
     u"```json\n// File: main.dart\nx\n````dart",
     {{u"main.dart", u"x\n`dart"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Empty code for file json, skipping", u"Parsed file: main.dart with 2 lines"}},
    {"one-line preamble is skipped, longer preamble becomes a file",
     u"Here is your app:\n// File: main.dart\nx\n",
     {{u"main.dart", u"x"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Empty code for file Here is your app:, skipping",
      u"Parsed file: main.dart with 1 lines"}},
    {"preamble of two lines",
     u"Sure!\nHere it is.\n// File: main.dart\nx",
     {{u"Sure!", u"Here it is."}, {u"main.dart", u"x"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: Sure! with 1 lines", u"Parsed file: main.dart with 1 lines"}},
    {"marker at the very end is dropped silently",
     u"// File: main.dart\nx\n// File: extra.dart",
     {{u"main.dart", u"x"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 1 lines"}},
    {"no marker at all",
     u"I cannot help with that.",
     {},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Error: No valid code found, adding default main.dart",
      u"Parsed file: main.dart with 21 lines"}},
    {"only empty files",
     u"// File: a.dart\n\n// File: b.dart\n \t \n// File: c.dart",
     {},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Warning: Empty code for file a.dart, skipping",
      u"Warning: Empty code for file b.dart, skipping",
      u"Error: No valid code found, adding default main.dart",
      u"Parsed file: main.dart with 21 lines"}},
    {"empty answer",
     u"",
     {},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Error: No valid code found, adding default main.dart",
      u"Parsed file: main.dart with 21 lines"}},
    // ECMAScript semantics of the dependency pattern: "^" after any line terminator, and \s
    // with U+00A0 and U+FEFF but without U+0085.
    {"line start after a carriage return",
     u"// File: main.dart\nx\r// Dependencies: [a]",
     {{u"main.dart", u"x"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines"}},
    {"line start after a line separator",
     u"// File: main.dart\nx\u2028// Dependencies: [a]",
     {{u"main.dart", u"x"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines"}},
    {"no-break space and byte order mark are white space",
     u"// File: main.dart\nx\n\u00a0\ufeff// Dependencies:\u00a0[a]",
     {{u"main.dart", u"x"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines"}},
    {"next line is no white space to the pattern",
     u"// File: main.dart\nx\n\u0085// Dependencies: [a]",
     {{u"main.dart", u"x\n\u0085// Dependencies: [a]"}},
     {},
     {u"Raw dependencies section: null", u"Parsed dependencies: []",
      u"Parsed file: main.dart with 2 lines"}},
    {"the match starts at the first line feed of the blank run",
     u"// File: main.dart\nx  \n \n  // Dependencies: [a] tail",
     {{u"main.dart", u"x   tail"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines"}},
    {"dependency line at the very start",
     u"// Dependencies: [a]\n// File: main.dart\nx",
     {{u"main.dart", u"x"}},
     {u"a"},
     {u"Raw dependencies section: a", u"Parsed dependencies: [a]",
      u"Parsed file: main.dart with 1 lines"}},
};

TEST(ResponseParser, AnswersTable)
{
    for (const AnswerCase &c : kCases) {
        SCOPED_TRACE(c.title);
        // Must exist before `parse` runs, and is made anew for each row so that one row's messages
        // cannot count towards the next.
        ConsoleCapture console;
        const GeneratedCode record = ResponseParser::parse(QString::fromUtf16(c.answer));
        const QStringList lines = console.lines();

        QList<GeneratedFile> expectedFiles;
        for (const File &file : c.files)
            expectedFiles.append({QString::fromUtf16(file.name), QString::fromUtf16(file.code)});
        // With no usable code in the answer the parser supplies the placeholder as main.dart, so a
        // row leaves its list empty instead of repeating that text.
        if (expectedFiles.isEmpty())
            expectedFiles.append({QStringLiteral("main.dart"), ResponseParser::defaultMainCode()});
        // Order and repeats matter: two markers naming a.dart give two files, neither merged nor
        // overwritten.
        EXPECT_EQ(record.files, expectedFiles);

        QStringList dependencies;
        for (const char16_t *name : c.dependencies)
            dependencies.append(QString::fromUtf16(name));
        // Wrapped in an optional so that an answer without dependencies must give an empty list,
        // not an unset value.
        EXPECT_EQ(record.dependencies, std::optional<QStringList>(dependencies));
        EXPECT_EQ(record.instruction, QStringLiteral("Parsed from single API response"));
        EXPECT_FALSE(record.status.has_value());

        QString expectedConsole;
        // Both sides are joined into one text because a message may hold line feeds itself. The
        // raw section "\n  http,\n  http\n" belongs to one entry of the row but spreads that
        // message over four console lines, so comparing entry by entry could fail to match up.
        for (const char16_t *line : c.console)
            expectedConsole += QString::fromUtf16(line) + u'\n';
        EXPECT_EQ(lines.join(u'\n') + u'\n', expectedConsole);
    }
}

TEST(ResponseParser, DefaultMainFileIsTwentyLinesEndingWithALineFeed)
{
    const QString &code = ResponseParser::defaultMainCode();
    // The text ends with a line feed, so these 20 give the 21 lines that the table expects in
    // "Parsed file: main.dart with 21 lines".
    EXPECT_EQ(code.count(u'\n'), 20);
    EXPECT_TRUE(code.endsWith(QLatin1String("}\n")));
    EXPECT_TRUE(code.contains(
        QLatin1String("        body: Center(child: Text('Generated Flutter App')),\n")));
    // The edit is made on a copy. The `contains` check above confirms that the phrase is there;
    // without it the replacement would do nothing and the comparison would ask for two equal
    // texts.
    QString errorVariant = code;
    errorVariant.replace(QLatin1String("Generated Flutter App"),
                         QLatin1String("Error: Failed to parse code"));
    EXPECT_EQ(ResponseParser::errorMainCode(), errorVariant);
}

TEST(ResponseParser, RecognisesItsOwnPlaceholder)
{
    ConsoleCapture console;
    EXPECT_TRUE(
        ResponseParser::holdsOnlyDefaultCode(ResponseParser::parse(QStringLiteral("nothing"))));
    // This file has the placeholder's name but other code, so the name alone must not decide.
    EXPECT_FALSE(ResponseParser::holdsOnlyDefaultCode(
        ResponseParser::parse(QStringLiteral("// File: main.dart\nvoid main() {}"))));
}

// Inputs that would make a backtracking matcher recurse or go quadratic.
TEST(ResponseParser, HugeAnswersParse)
{
    struct Huge
    {
        const char *title;
        QString answer;
    };
    // About 10 million UTF-16 units, or 20 MB: enough for recursion per character to exhaust the
    // stack and for quadratic work to take far too long.
    const qsizetype size = 10 * 1024 * 1024;
    // Repeat counts divide by the length of the unit: "\n // Dependencies: x" has 20 characters
    // and the readme marker 16, so both rows reach about the full size. Their closing bracket
    // comes just once, at the very end, so a search for it from each marker would cross the rest
    // of the text again and again. The last row repeats 11 characters size / 110 times, a tenth of
    // the full size.
    const Huge inputs[] = {
        {"unterminated dependency list",
         QStringLiteral("// File: a.dart\nx\n// Dependencies: [") + QString(size, u'a')},
        {"many dependency markers without a list",
         QStringLiteral("// File: a.dart\nx\n") +
             QStringLiteral("\n // Dependencies: x").repeated(size / 20) + u']'},
        {"many readme dependency markers",
         QStringLiteral("// File: readme.dart\nx\n") +
             QStringLiteral("//Dependencies: ").repeated(size / 16) + u']'},
        {"white space", QStringLiteral("// File: a.dart\nx\n") + QString(size, u' ')},
        {"one long line", QString(size, u'/')},
        {"many markers", QStringLiteral("// File: a\n").repeated(size / 110)},
    };
    for (const Huge &input : inputs) {
        SCOPED_TRACE(input.title);
        ConsoleCapture console;
        const GeneratedCode record = ResponseParser::parse(input.answer);
        // Holds for inputs without usable code too, as the placeholder then fills the list; what
        // counts here is that `parse` returns at all.
        EXPECT_FALSE(record.files.isEmpty());
    }
}

} // namespace
