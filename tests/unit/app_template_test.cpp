/*
 * Checks how app templates are searched and how they are read from a database row, with null
 * columns as the main edge case. Templates are built in memory and search results compared by
 * name, in list order.
 */
#include "backend/app_template.h"

#include <gtest/gtest.h>

namespace {

AppTemplate make(std::optional<QString> name, std::optional<QString> features)
{
    AppTemplate result;
    result.name = std::move(name);
    result.features = std::move(features);
    return result;
}

QStringList names(const QList<AppTemplate> &templates)
{
    QStringList result;
    // The placeholder exists in this helper alone, which is why searching for "null" below has to
    // find nothing.
    for (const AppTemplate &t : templates)
        result.append(t.name.value_or(QStringLiteral("<null>")));
    return result;
}

} // namespace

TEST(AppTemplateTest, SearchMatchesNameOrFeaturesCaseInsensitivelyAndUntrimmed)
{
    const QList<AppTemplate> all = {
        make(QStringLiteral("Habit Tracker"), QStringLiteral("Streaks, Reminders")),
        make(QStringLiteral("Recipe Box"), QStringLiteral("Step timers")),
        make(std::nullopt, std::nullopt),
        make(QStringLiteral("Workout Timer"), std::nullopt),
    };
    struct Case
    {
        const char *query;
        QStringList expected;
    };
    // An empty query keeps even the row without texts. "timer" finds one row by its features and
    // one by its name, and " habit" fails because no text has a space before that word.
    const Case cases[] = {
        {"", {"Habit Tracker", "Recipe Box", "<null>", "Workout Timer"}},
        {"HABIT", {"Habit Tracker"}},
        {"timer", {"Recipe Box", "Workout Timer"}},
        {"streaks", {"Habit Tracker"}},
        {" habit", {}},
        {"null", {}},
        {"zzz", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(names(filterTemplates(all, QString::fromUtf8(c.query))), c.expected);
    }
}

TEST(AppTemplateTest, ColumnsThatAreNotTextCountAsNull)
{
    // The number 3 has to become null, not the text "3".
    const AppTemplate t = AppTemplate::fromRow(Row{{"name", "Notes"},
                                                   {"code", nullptr},
                                                   {"features", 3},
                                                   {"thumbnail", "https://example.com/t.png"}});
    EXPECT_EQ(t.name, QStringLiteral("Notes"));
    EXPECT_FALSE(t.code.has_value());
    EXPECT_FALSE(t.features.has_value());
    EXPECT_EQ(t.thumbnail, QStringLiteral("https://example.com/t.png"));
}
