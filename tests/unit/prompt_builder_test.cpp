/*
 * Renders the four prompts from fixed values and compares them with stored texts, then checks the
 * properties that a bare text difference would not explain: line counts, the catalogue's two
 * appearances, and values joined to the template without a gap. The prompt constants hold quotes,
 * line feeds and braces on purpose, so a builder that trims, escapes or substitutes twice fails.
 * The last test pins the stock media catalogue itself, whose text the prompts embed, so a change
 * to an entry also changes the expected prompts.
 */
#include "ai/prompt_builder.h"
#include "ai/stock_media_catalogue.h"

#include "core/files.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// Holds a brace group that could pass for a placeholder, and ends in a line feed. If a builder
// filled slots again after inserting this value, {catalogue} could be expanded and the catalogue
// counted three times instead of two.
const QString kDescription =
    QStringLiteral("A to-do app\nwith \"quotes\", {catalogue} and {braces}\n");
// In the raw literal the \n stays a backslash and an n, as JSON needs, so this value adds no line
// feed to a prompt.
const QString kCurrentCode = QStringLiteral(
    R"({"Code":[{"filename":"main.dart","code":"void main() {}\n"}],"Instruction":"Current project code"})");
const QString kErrorText = QStringLiteral("lib/main.dart:3:1: Error: Expected ';'\n{errorText}");
const QString kAnonKey = QStringLiteral("anon-key-123");
const QString kProjectUrl = QStringLiteral("https://abc.supabase.co");

// The directory macro is joined to its neighbours at compile time, so the build must define it as
// a string literal.
QString golden(const char *name)
{
    return readUtf8File(QStringLiteral(QUELVO_TEST_DATA_DIR "/ai/") + QLatin1String(name));
}

struct Prompt
{
    const char *title;
    QString text;  // rendered with the values above
    // Lines are counted on this rendering because multi-line values would add their own:
    // kDescription alone brings two line feeds.
    QString plain; // rendered with one-line values
    qsizetype lines;
};

std::vector<Prompt> prompts()
{
    const QString code = QStringLiteral(R"({"Code":[],"Instruction":"x"})");
    return {
        {"generation_prompt.txt", PromptBuilder::generationPrompt(kDescription),
         PromptBuilder::generationPrompt(QStringLiteral("d")), 71},
        {"update_prompt.txt", PromptBuilder::updatePrompt(kCurrentCode, kDescription),
         PromptBuilder::updatePrompt(code, QStringLiteral("d")), 81},
        {"solve_prompt.txt", PromptBuilder::solvePrompt(kErrorText, kCurrentCode),
         PromptBuilder::solvePrompt(QStringLiteral("e"), code), 78},
        {"add_backend_prompt.txt",
         PromptBuilder::addBackendPrompt(kCurrentCode, kAnonKey, kProjectUrl),
         PromptBuilder::addBackendPrompt(code, QStringLiteral("k"), QStringLiteral("u")), 86},
    };
}

TEST(PromptBuilder, MatchesTheGoldenTexts)
{
    for (const Prompt &prompt : prompts()) {
        SCOPED_TRACE(prompt.title);
        // Exact equality: a changed blank or line feed in a template needs the same change in its
        // stored text.
        EXPECT_EQ(prompt.text, golden(prompt.title));
    }
}

TEST(PromptBuilder, LinesAndCatalogue)
{
    const QString &catalogue = StockMediaCatalogue::instance().text();
    for (const Prompt &prompt : prompts()) {
        SCOPED_TRACE(prompt.title);
        // One line feed after the last line, none more.
        EXPECT_EQ(prompt.plain.count(u'\n'), prompt.lines);
        EXPECT_TRUE(prompt.plain.endsWith(u'\n'));
        EXPECT_FALSE(prompt.plain.endsWith(QLatin1String("\n\n")));
        EXPECT_EQ(prompt.plain.count(catalogue), 2);
        // Values land exactly where they stand, braces in them untouched.
        EXPECT_EQ(prompt.text.count(catalogue), 2);
    }
}

TEST(PromptBuilder, ValuesStandDirectlyAgainstTheTemplate)
{
    const QString generation = PromptBuilder::generationPrompt(kDescription);
    EXPECT_TRUE(
        generation.startsWith(QLatin1String("Suppose you are an expert Flutter developer")));
    // The description's closing line feed must survive, so the expected text runs "{braces}", line
    // feed, ". Provide complete".
    EXPECT_TRUE(generation.contains(QLatin1String("generating code for: ") + kDescription +
                                    QLatin1String(". Provide complete")));
    EXPECT_TRUE(generation.contains(QLatin1String("\"Thank you for using Quelvo\"")));
    EXPECT_TRUE(generation.contains(StockMediaCatalogue::instance().text() +
                                    QLatin1String("  for network-based dummy data.\n")));

    const QString update = PromptBuilder::updatePrompt(kCurrentCode, kDescription);
    EXPECT_TRUE(update.startsWith(
        QLatin1String("You are an expert Flutter developer"
                      " specializing in games and advanced AI-driven apps,"
                      " tasked with updating the following existing Flutter code: ") +
        kCurrentCode + QLatin1String(". Add the functionality described in: ") + kDescription +
        QLatin1String(".\n")));

    // Both arguments are strings, so swapping them would still compile; this check fixes the error
    // text before the code.
    const QString solve = PromptBuilder::solvePrompt(kErrorText, kCurrentCode);
    EXPECT_TRUE(solve.contains(QLatin1String("in this Flutter code: ") + kErrorText +
                               QLatin1String(". The existing code is: ") + kCurrentCode +
                               QLatin1String(".\n")));

    const QString backend = PromptBuilder::addBackendPrompt(kCurrentCode, kAnonKey, kProjectUrl);
    EXPECT_TRUE(backend.startsWith(QLatin1String(" You are an expert")));
    EXPECT_TRUE(backend.contains(QLatin1String("anonKey: ") + kAnonKey + QLatin1String(", url: ") +
                                 kProjectUrl + QLatin1String(". Ensure")));
    // The key and the address appear a second time in the instructions, so both places have to be
    // filled.
    EXPECT_TRUE(backend.contains(QLatin1String("- Initialize Supabase with the provided ") +
                                 kAnonKey + QLatin1String(" and ") + kProjectUrl +
                                 QLatin1String(", ensuring secure configuration.\n")));
    // Trailing blanks belong to the template.
    EXPECT_TRUE(backend.contains(QLatin1String("with no bs just code \n")));
    EXPECT_TRUE(backend.contains(QLatin1String("\nin this file tell how to use the app \n")));
}

TEST(StockMediaCatalogue, FiftySixNamesInOrderWithTheirUrls)
{
    // Compared by position with exact case and spelling, so reordering or respelling an entry
    // fails here.
    const char *names[] = {
        "boy1",
        "boy2",
        "boy3",
        "girl1",
        "girl2",
        "girl3",
        "Oldman",
        "oldwoman",
        "worker",
        "doctor",
        "patient",
        "family",
        "couple1",
        "couple2",
        "bullying kid",
        "wedding",
        "carpenter",
        "electrician",
        "plumber",
        "car mechanic",
        "sad man",
        "sad woman",
        "happy childern",
        "students",
        "teacher",
        "fruits",
        "Vegetables",
        "product heel shoes",
        "product perfume",
        "product bag",
        "product t shirt",
        "product dress",
        "product weddingdress",
        "house",
        "Beach",
        "mountains",
        "aeroplane",
        "Bus",
        "sports car1",
        "sports car2",
        "taxi",
        "bike",
        "cake",
        "dish1",
        "dish2",
        "dish3",
        "burger",
        "video1",
        "Video2",
        "Video3",
        "Video4",
        "Video5",
        "Video6",
        "unknown or anonymous",
        "pizza",
        "pasta",
    };
    const auto &entries = StockMediaCatalogue::instance().entries();
    // Must stop the test on a mismatch, since the loop indexes names by the catalogue's size and
    // could run past the array.
    ASSERT_EQ(entries.size(), qsizetype(std::size(names)));
    QSet<QString> urls;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(entries[i].name, QLatin1String(names[i]));
        EXPECT_TRUE(entries[i].url.startsWith(QLatin1String("https://")));
        // Ignores case because both "video1" and "Video2" occur; the equality below works both
        // ways, so a picture ending in .mp4 fails too.
        const bool video = entries[i].name.startsWith(QLatin1String("video"), Qt::CaseInsensitive);
        EXPECT_EQ(entries[i].url.endsWith(QLatin1String(".mp4")), video);
        urls.insert(entries[i].url);
    }
    // The set drops duplicates, so equal sizes mean that no two entries share an address.
    EXPECT_EQ(urls.size(), entries.size());

    const QString &text = StockMediaCatalogue::instance().text();
    EXPECT_TRUE(text.startsWith(QLatin1String("{boy1: https://")));
    EXPECT_TRUE(text.endsWith(QLatin1String(", pasta: ") + entries.last().url + u'}'));
    // 56 entries are joined by 55 separators; a name or address containing a comma and a blank
    // would raise the count.
    EXPECT_EQ(text.count(QLatin1String(", ")), 55);
}

} // namespace
