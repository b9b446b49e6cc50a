/*
 * Checks the built-in table of countries and dial codes as a whole, then single lookups in it. The
 * first test guards the count, the order and the uniqueness of the rows; the second covers lookup
 * by name, the label text and the default country.
 */
#include "backend/country_list.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(CountryListTest, TableHas240UniqueRowsInAlphabeticalOrder)
{
    const QList<CountryRow> &rows = CountryList::rows();
    // Stops the test on a wrong count, so first() and last() below are not called on an empty
    // list.
    ASSERT_EQ(rows.size(), 240);
    QSet<QString> names;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        EXPECT_TRUE(rows[i].code.startsWith(u'+'));
        names.insert(rows[i].name);
        if (i > 0) {
            // Strictly less, so two equal neighbours fail as well as two in the wrong order.
            EXPECT_LT(rows[i - 1].name, rows[i].name);
        }
    }
    EXPECT_EQ(names.size(), 240);
    EXPECT_EQ(rows.first().name, QStringLiteral("Afghanistan"));
    EXPECT_EQ(rows.last().name, QStringLiteral("Zimbabwe"));
}

TEST(CountryListTest, DialCodesAndLabels)
{
    struct Case
    {
        const char *name;
        const char *code;
    };
    // A country with several codes gives them all in one string, and an unknown name gives an
    // empty one.
    const Case cases[] = {
        {"United States", "+1"},           {"Canada", "+1"},
        {"Puerto Rico", "+1-787, +1-939"}, {"Dominican Republic", "+1-809, +1-829, +1-849"},
        {"Guernsey", "+44-1481"},          {"Western Sahara", "+212"},
        {"U.S. Virgin Islands", "+1-340"}, {"Atlantis", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CountryList::dialCode(QString::fromUtf8(c.name)), QString::fromUtf8(c.code));
    }
    EXPECT_EQ(CountryList::label({QStringLiteral("Canada"), QStringLiteral("+1")}),
              QStringLiteral("Canada (+1)"));
    // The two defaults are separate functions and must agree.
    EXPECT_EQ(CountryList::dialCode(CountryList::defaultCountry()), CountryList::defaultDialCode());
}
