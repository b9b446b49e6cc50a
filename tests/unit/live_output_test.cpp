// The busy layer's view of a running child's output: pieces split anywhere, carriage returns,
// floods of lines, and the clock's text.

#include "workspace/live_output.h"

#include <gtest/gtest.h>

namespace {

QStringList linesAfter(std::initializer_list<QByteArrayView> pieces)
{
    LiveOutput output;
    output.start();
    for (QByteArrayView piece : pieces)
        output.append(piece);
    return output.lines();
}

QStringList numbered(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

QByteArray numberedBytes(int from, int to)
{
    return (numbered(from, to).join(u'\n') + u'\n').toUtf8();
}

} // namespace

TEST(LiveOutputTest, ShowsTheLastLinesHoweverThePiecesFall)
{
    // "é" is two bytes in UTF-8; the second piece starts inside it.
    const QByteArray accented = QStringLiteral("Résumé\n").toUtf8();
    EXPECT_EQ(linesAfter({accented.left(2), accented.mid(2)}),
              QStringList{QStringLiteral("Résumé")});
    EXPECT_EQ(linesAfter({"Compil", "ing\nRunn", "ing"}),
              (QStringList{QStringLiteral("Compiling"), QStringLiteral("Running")}));
    EXPECT_EQ(linesAfter({"a\r\nb\r\n"}), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // A progress bar redraws its line after a carriage return.
    EXPECT_EQ(linesAfter({"10%\r", "50%\r100%\n"}), QStringList{QStringLiteral("100%")});
    EXPECT_EQ(linesAfter({"\n\n"}), (QStringList{QString(), QString()}));
    EXPECT_TRUE(linesAfter({}).isEmpty());
}

TEST(LiveOutputTest, KeepsTwelveLinesWhenManyArriveInOnePieceOrInMany)
{
    EXPECT_EQ(linesAfter({numberedBytes(1, 1000)}), numbered(989, 1000));
    EXPECT_EQ(linesAfter({numberedBytes(1, 5), numberedBytes(6, 20)}), numbered(9, 20));
    // The unfinished line counts as the last one shown.
    EXPECT_EQ(linesAfter({numberedBytes(1, 20), "partial"}), numbered(10, 20)
                                                                 << QStringLiteral("partial"));

    LiveOutput output;
    output.start();
    output.append(QByteArray(100000, 'x'));
    output.append("\n");
    ASSERT_EQ(output.lines().size(), 1);
    EXPECT_LT(output.lines().first().size(), 100000);
    output.start();
    EXPECT_TRUE(output.lines().isEmpty());
}

// A progress line redrawn with carriage returns for longer than a line may hold shows its latest
// state, however the redraws fall into pieces.
TEST(LiveOutputTest, AProgressLineShowsItsLatestStateHoweverLongItRuns)
{
    QByteArray redraws;
    for (int i = 0; i <= 5000; ++i)
        redraws += "\rDownloading " + QByteArray::number(i) + "/5000";
    const auto bySize = [&](qsizetype size) {
        QList<QByteArray> pieces;
        for (qsizetype at = 0; at < redraws.size(); at += size)
            pieces << redraws.mid(at, size);
        return pieces;
    };
    // Each redraw ending with its return, as some tools draw, in pieces of its own.
    QList<QByteArray> returnLast;
    for (int i = 0; i <= 5000; ++i)
        returnLast << "Downloading " + QByteArray::number(i) + "/5000\r";

    const struct
    {
        const char *name;
        QList<QByteArray> pieces;
        QStringList shown;
    } cases[] = {
        {"one piece", {redraws}, {QStringLiteral("Downloading 5000/5000")}},
        {"a piece per byte", bySize(1), {QStringLiteral("Downloading 5000/5000")}},
        {"pieces of 7 bytes", bySize(7), {QStringLiteral("Downloading 5000/5000")}},
        {"return last", returnLast, {QStringLiteral("Downloading 5000/5000")}},
        {"then a line feed and more",
         {redraws, "\n", "Done\n"},
         {QStringLiteral("Downloading 5000/5000"), QStringLiteral("Done")}},
        {"a return and a feed in two pieces",
         {redraws, "\r", "\nDone"},
         {QStringLiteral("Downloading 5000/5000"), QStringLiteral("Done")}},
    };
    for (const auto &c : cases) {
        LiveOutput output;
        output.start();
        for (const QByteArray &piece : c.pieces)
            output.append(piece);
        EXPECT_EQ(output.lines(), c.shown) << c.name;
    }
}

TEST(LiveOutputTest, FormatsTheElapsedTime)
{
    const std::pair<qint64, const char *> cases[] = {{0, "0:00"},          {999, "0:00"},
                                                     {61000, "1:01"},      {3599000, "59:59"},
                                                     {3600000, "1:00:00"}, {36061000, "10:01:01"}};
    for (const auto &[milliseconds, text] : cases)
        EXPECT_EQ(LiveOutput::formatElapsed(milliseconds), QLatin1String(text)) << milliseconds;
}
