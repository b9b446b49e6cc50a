// The pure arithmetic behind the home screen: version gate, project age, grid columns.
#include "core/compare_versions.h"
#include "core/errors.h"
#include "projects/format_project_age.h"
#include "screens/home/project_grid_metrics.h"

#include <gtest/gtest.h>

TEST(CompareVersionsTest, OrdersDottedVersions)
{
    struct Case
    {
        const char *a;
        const char *b;
        int expected;
    };
    const Case cases[] = {
        {"0.0.1", "0.0.1", 0},   {"0.0.2", "0.0.1", 1},    {"0.1", "0.0.1", 1},
        {"0.0.1.0", "0.0.1", 1}, {"0.0.1", "0.0.1.0", -1}, {"0.0.10", "0.0.1", 1},
        {"0.0.10", "0.0.9", 1},  {"1.0.0", "0.99.99", 1},  {"007", "7", 0},
        {"0.0.1", "0.0.2", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected);
    }
}

TEST(CompareVersionsTest, NonNumericPartRaises)
{
    // An empty version and an empty part between two dots must raise just as letters do; neither
    // may be read as zero.
    for (const char *bad : {"", "0.0.x", "1..2", "v1.0", "0.0.1-beta"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(compareVersions(QString::fromUtf8(bad), QStringLiteral("0.0.1")), FormatError);
    }
}

TEST(FormatProjectAgeTest, RelativeThenDate)
{
    const QDateTime now(QDate(2025, 3, 20), QTime(12, 0, 0));
    struct Case
    {
        qint64 secondsAgo;
        const char *expected;
    };
    // Units are cut off, not rounded: 59 seconds is 0m and 26 hours is 1d. The case of -300 lies
    // five minutes in the future and must not show a negative age.
    const Case cases[] = {
        {0, "0m ago"},         {59, "0m ago"},
        {90, "1m ago"},        {3599, "59m ago"},
        {3600, "1h ago"},      {3 * 3600 + 59 * 60, "3h ago"},
        {86399, "23h ago"},    {86400, "1d ago"},
        {26 * 3600, "1d ago"}, {7 * 86400 - 1, "6d ago"},
        {-300, "0m ago"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsAgo);
        EXPECT_EQ(formatProjectAge(now.addSecs(-c.secondsAgo), now), QString::fromUtf8(c.expected));
    }
    // A week or more: the local date without leading zeros.
    const QDateTime fifthOfMarch(QDate(2025, 3, 5), QTime(9, 30));
    EXPECT_EQ(formatProjectAge(fifthOfMarch, fifthOfMarch.addDays(8)), QStringLiteral("5/3/2025"));
    // The boundary belongs to the date form: exactly seven days gives the date, one second less
    // still reads 6d ago.
    EXPECT_EQ(formatProjectAge(fifthOfMarch, fifthOfMarch.addDays(7)), QStringLiteral("5/3/2025"));
    // 23:00 UTC on 31 December is already 1 January in zones an hour or more ahead, so the
    // expected date is worked out in local time.
    const QDateTime utc = QDateTime(QDate(2024, 12, 31), QTime(23, 0), Qt::UTC);
    const QDate local = utc.toLocalTime().date();
    EXPECT_EQ(formatProjectAge(utc, utc.addDays(30)),
              QStringLiteral("%1/%2/%3").arg(local.day()).arg(local.month()).arg(local.year()));
}

TEST(ProjectGridMetricsTest, ColumnsFollowWindowWidth)
{
    struct Case
    {
        int width;
        int columns;
        int usable;
    };
    // One column per full 300 pixels: 899 gives 2, 900 gives 3. The usable count differs just
    // below 300, where it stays at 1.
    const Case cases[] = {{0, 0, 1},   {299, 0, 1}, {300, 1, 1},  {599, 1, 1}, {600, 2, 2},
                          {899, 2, 2}, {900, 3, 3}, {1280, 4, 4}, {1920, 6, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ProjectGridMetrics::columnsForWidth(c.width), c.columns);
        EXPECT_EQ(ProjectGridMetrics::usableColumns(c.width), c.usable);
    }
}

TEST(ProjectGridMetricsTest, CellsShareTheWidthWithGapsAndKeepTheirRatio)
{
    const QSize cell = ProjectGridMetrics::cellSize(1232, 4); // 4 cells + 3 gaps of 16
    EXPECT_EQ(cell.width(), 296);
    EXPECT_EQ(cell.height(), 246); // 296 / 1.2, truncated
    EXPECT_EQ(ProjectGridMetrics::cellSize(600, 1), QSize(600, 500));
    // Two gaps of 16 already exceed the width of 10, so an even share would be negative; the cell
    // must keep at least one pixel.
    EXPECT_GE(ProjectGridMetrics::cellSize(10, 3).width(), 1);
}
