// The workspace's terminal text: the placeholder that the first output replaces, clearing, and
// the scrollback that keeps the last lines however the output arrives.

#include "workspace/terminal_log.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int limit = TerminalLog::scrollbackLines;

QString numberedLines(int from, int to)
{
    QString text;
    for (int i = from; i < to; ++i)
        text += QStringLiteral("line %1 of the build output\n").arg(i);
    return text;
}

// What the log should hold of `all`: the text after the break that leaves limit - 1 breaks.
QString lastLines(const QString &all)
{
    qsizetype breaks = 0;
    for (QChar c : all)
        breaks += c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
    qsizetype drop = breaks - (limit - 1);
    if (drop <= 0)
        return all;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if ((c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) && --drop == 0)
            return all.mid(i + 1);
    }
    return QString();
}

} // namespace

TEST(TerminalLogTest, TheFirstOutputReplacesThePlaceholderAndClearingStartsAfresh)
{
    TerminalLog log;
    EXPECT_EQ(log.text(), QStringLiteral("No terminal output yet."));
    QSignalSpy appended(&log, &TerminalLog::appended);
    QSignalSpy cleared(&log, &TerminalLog::cleared);

    log.append(QString());
    EXPECT_EQ(log.text(), TerminalLog::initialText());
    EXPECT_EQ(appended.count() + cleared.count(), 0);

    // Views drop the placeholder, then append the piece; the piece itself goes out whole, so a
    // listener that only appends (the command line) gets exactly the output.
    log.append(QStringLiteral("\n> Running Save...\n"));
    log.append(QStringLiteral("File saved: lib/main.dart\n"));
    EXPECT_EQ(log.text(), QStringLiteral("\n> Running Save...\nFile saved: lib/main.dart\n"));
    ASSERT_EQ(cleared.count(), 1);
    EXPECT_EQ(cleared.at(0).at(0).toString(), QString());
    ASSERT_EQ(appended.count(), 2);
    EXPECT_EQ(appended.at(0).at(0).toString(), QStringLiteral("\n> Running Save...\n"));

    // The cleared text is output like any other: what follows comes right after it.
    log.clear();
    log.append(QStringLiteral("\n> Running Build...\n"));
    EXPECT_EQ(log.text(), QStringLiteral("Terminal cleared.\n\n> Running Build...\n"));
    EXPECT_EQ(cleared.count(), 2);
    EXPECT_EQ(cleared.at(1).at(0).toString(), QStringLiteral("Terminal cleared.\n"));
}

TEST(TerminalLogTest, KeepsTheLastLinesHoweverTheOutputArrives)
{
    struct Case
    {
        const char *name;
        std::function<QStringList()> pieces;
    };
    const Case cases[] = {
        {"a line at a time",
         [] {
             QStringList pieces;
             for (int i = 0; i < limit + 2500; ++i)
                 pieces << QStringLiteral("line %1\n").arg(i);
             return pieces;
         }},
        {"4 KB pieces cut mid-line",
         [] {
             const QString all = numberedLines(0, limit * 3 / 2);
             QStringList pieces;
             for (qsizetype at = 0; at < all.size(); at += 4096)
                 pieces << all.mid(at, 4096);
             return pieces;
         }},
        {"two large pieces together over the limit, then a little more",
         [] {
             return QStringList{numberedLines(0, limit / 2 + 10), numberedLines(0, limit - 10),
                                QStringLiteral("a line without its break")};
         }},
        {"exactly the limit: nothing drops",
         [] {
             return QStringList{numberedLines(0, limit - 2), QStringLiteral("last")};
         }},
        {"carriage returns and paragraph separators break lines too",
         [] {
             QStringList pieces;
             for (int i = 0; i < limit; ++i)
                 pieces << QStringLiteral("progress %1\r").arg(i)
                        << QStringLiteral("step %1").arg(i) + QChar(QChar::ParagraphSeparator);
             return pieces;
         }},
        {"a long output after a clear",
         [] {
             return QStringList{QStringLiteral("\n"), numberedLines(0, limit / 2),
                                numberedLines(limit / 2, limit + 10)};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TerminalLog log;
        log.append(QStringLiteral("first\n"));
        log.clear();
        QString all = TerminalLog::clearedText();
        for (const QString &piece : c.pieces()) {
            log.append(piece);
            all += piece;
        }
        const QString expected = lastLines(all);
        const QString text = log.text();
        EXPECT_EQ(text.size(), expected.size());
        EXPECT_TRUE(text == expected) << text.left(80).toStdString();
    }
}

// A child's whole output in one piece, longer than the scrollback: its last lines stay, after a
// line that says how many went, and a view fed the pieces shows the same text.
TEST(TerminalLogTest, OnePieceOverTheScrollbackSaysWhatItLeftOut)
{
    TerminalLog log;
    QString shown;
    QObject::connect(&log, &TerminalLog::appended,
                     [&shown](const QString &piece) { shown += piece; });
    QObject::connect(&log, &TerminalLog::cleared, [&shown](const QString &text) { shown = text; });
    log.append(QStringLiteral("\n> Running Run on Linux...\n"));
    log.append(numberedLines(0, limit + 500));
    log.append(QStringLiteral("App running on Linux\n"));

    // What is left out is counted, and the lines the operation writes after it do not push
    // that line out.
    const QString text = log.text();
    const QString head = QStringLiteral("\n> Running Run on Linux...\n"
                                        "[\u2026 %1 lines of earlier output left out \u2026]\n"
                                        "line %1 of the build output\n")
                             .arg(500 + TerminalLog::roomAfterLongPiece + 1);
    EXPECT_TRUE(text.startsWith(head)) << text.left(160).toStdString();
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("line %1 of the build output\nApp running on Linux\n").arg(limit + 499)));
    EXPECT_EQ(text.count(u'\n'), limit - TerminalLog::roomAfterLongPiece + 3);
    EXPECT_EQ(shown, text);
}
