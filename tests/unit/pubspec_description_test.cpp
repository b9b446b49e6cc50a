/*
 * Compares the description found in a small pubspec with the expected text, one row for each way
 * of writing the value plus rows where nothing should be found.
 */
#include "projects/pubspec_description.h"

#include <gtest/gtest.h>

namespace {

TEST(PubspecDescription, ReadsTheTopLevelFieldInEachScalarForm)
{
    struct Case
    {
        const char *name;
        QString pubspec;
        // `std::nullopt` stands for a missing field and for an empty value alike.
        std::optional<QString> description;
    };
    // Results are a single line: the escaped \n in the double-quoted row becomes a space, as does
    // the break inside the folded block. The doubled quote in 'Ada''s notes' becomes one.
    const Case cases[] = {
        {"the SDK's starter", QStringLiteral("name: a\ndescription: \"A new Flutter project.\"\n"),
         QStringLiteral("A new Flutter project.")},
        {"plain, with a comment", QStringLiteral("description: A shop app # for the demo\n"),
         QStringLiteral("A shop app")},
        {"single-quoted with a quote", QStringLiteral("description: 'Ada''s notes'\r\n"),
         QStringLiteral("Ada's notes")},
        {"double-quoted with escapes", QStringLiteral("description: \"Say \\\"hi\\\"\\nthen go\""),
         QStringLiteral("Say \"hi\" then go")},
        {"folded block", QStringLiteral("description: >\n  A long\n  description\nversion: 1\n"),
         QStringLiteral("A long description")},
        {"a dependency's description is not the project's",
         QStringLiteral("dependencies:\n  flutter:\n    description: flutter\n"), std::nullopt},
        {"empty value", QStringLiteral("description: \"\"\n"), std::nullopt},
        {"no field", QStringLiteral("name: a\n"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PubspecDescription::find(c.pubspec), c.description);
    }
}

} // namespace
