// What the terminal gets of a stopped operation's output: the last bytes, whole lines, and a
// line that says how much was left out before them.

#include "workspace/output_tail.h"

#include <gtest/gtest.h>

namespace {

QByteArray appLines(int from, int to)
{
    QByteArray bytes;
    for (int i = from; i < to; ++i)
        bytes += "flutter: App line " + QByteArray::number(i) + '\n';
    return bytes;
}

} // namespace

TEST(OutputTailTest, KeepsEverythingWithinTheLimitAndSaysWhatItLeftOutBeyondIt)
{
    // A 20,000-line burst is far under the runner's 8 MB: all of it, first line included.
    OutputTail burst;
    EXPECT_TRUE(burst.isEmpty());
    const QByteArray lines = appLines(1, 20001);
    for (qsizetype at = 0; at < lines.size(); at += 4096)
        burst.append(
            QByteArrayView(lines).sliced(at, std::min<qsizetype>(4096, lines.size() - at)));
    EXPECT_EQ(burst.text(), QString::fromUtf8(lines));

    // Over a small limit: whole lines from the first kept one, however the pieces fell.
    const struct
    {
        const char *name;
        int pieceBytes;
    } cases[] = {{"one piece", 1 << 20}, {"4 KB pieces", 4096}, {"a byte at a time", 1}};
    const QByteArray all = appLines(0, 1000) + "é half a line";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OutputTail tail(1000);
        for (qsizetype at = 0; at < all.size(); at += c.pieceBytes)
            tail.append(
                QByteArrayView(all).sliced(at, std::min<qsizetype>(c.pieceBytes, all.size() - at)));
        const QString text = tail.text();
        const QString kept = text.section(u'\n', 1);
        EXPECT_TRUE(QString::fromUtf8(all).endsWith(kept));
        EXPECT_LE(kept.toUtf8().size(), 1000);
        EXPECT_GT(kept.toUtf8().size(), 950);
        EXPECT_TRUE(kept.startsWith(QLatin1String("flutter: App line ")))
            << kept.left(40).toStdString();
        const int firstKept = kept.section(u' ', 3, 3).section(u'\n', 0, 0).toInt();
        EXPECT_EQ(
            text.section(u'\n', 0, 0),
            QStringLiteral("[\u2026 %1 lines of earlier output left out \u2026]").arg(firstKept));
    }
}
