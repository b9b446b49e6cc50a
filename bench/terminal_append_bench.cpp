// Appending 50 MB to the workspace's terminal pane in 4 KB pieces, as a long build's output
// arrives: the pane is shown and the event loop runs after every piece. The yardstick is a bare
// QPlainTextEdit with the same scrollback (block limit), size and font, fed the same pieces at
// its end in the same run. The two take turns a megabyte at a time, so that load from elsewhere
// on the machine hits both alike. Budget: the pane takes at most 1.2 x the bare widget's time,
// and its last MB at most 1.2 x its first.
#include "screens/workspace/terminal_pane.h"
#include "shell/theme.h"
#include "workspace/terminal_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int pieceChars = 4096;
constexpr int piecesPerMb = 1024 * 1024 / pieceChars;
constexpr double budget = 1.2;

// 4 KB of build output: lines of varied length, each piece ending mid-line now and then.
QString piece(int number)
{
    QString text;
    text.reserve(pieceChars);
    int line = 0;
    while (text.size() < pieceChars) {
        text += QStringLiteral("[%1:%2] Compiling lib/src/widget_%3.dart ")
                    .arg(number)
                    .arg(line)
                    .arg((number * 7 + line) % 311);
        text += QString((number + line * 13) % 60, u'.');
        text += u'\n';
        ++line;
    }
    text.truncate(pieceChars);
    return text;
}

struct Run
{
    std::vector<double> perMb; // milliseconds
    double total() const
    {
        double sum = 0;
        for (double ms : perMb)
            sum += ms;
        return sum;
    }
};

void appendOneMb(const std::function<void(const QString &)> &append, const QStringList &pieces,
                 int mb, Run &run)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < piecesPerMb; ++i) {
        append(pieces.at((mb * piecesPerMb + i) % pieces.size()));
        QCoreApplication::processEvents();
    }
    run.perMb.push_back(double(timer.nsecsElapsed()) / 1e6);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void appendFiftyMb(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    QStringList pieces;
    for (int i = 0; i < 64; ++i)
        pieces.append(piece(i));
    for (auto _ : state) {
        // The pane as the workspace feeds it: through the log's signals.
        TerminalLog log;
        TerminalPane pane;
        QObject::connect(&log, &TerminalLog::appended, &pane, &TerminalPane::appendPiece);
        QObject::connect(&log, &TerminalLog::cleared, &pane, &TerminalPane::setText);
        pane.resize(300, 600);
        pane.move(0, 0);
        pane.show();
        pane.setText(log.text());

        QPlainTextEdit bare;
        bare.setMaximumBlockCount(TerminalLog::scrollbackLines);
        bare.setFont(pane.font());
        bare.resize(300, 600);
        bare.move(320, 0);
        bare.show();
        bare.setPlainText(log.text());
        QCoreApplication::processEvents();

        const auto toPane = [&log](const QString &text) { log.append(text); };
        const auto toBare = [&bare](const QString &text) {
            bare.moveCursor(QTextCursor::End);
            bare.insertPlainText(text);
        };
        Run paneRun, bareRun;
        for (int mb = 0; mb < megabytes; ++mb) {
            // Who goes first alternates too.
            if (mb % 2 == 0) {
                appendOneMb(toPane, pieces, mb, paneRun);
                appendOneMb(toBare, pieces, mb, bareRun);
            } else {
                appendOneMb(toBare, pieces, mb, bareRun);
                appendOneMb(toPane, pieces, mb, paneRun);
            }
        }
        benchmark::DoNotOptimize(pane.verticalScrollBar()->maximum());
        if (pane.document()->blockCount() != bare.document()->blockCount())
            state.SkipWithError("the pane and the bare widget keep different scrollbacks");

        const double totalRatio = paneRun.total() / bareRun.total();
        const double paneGrowth = paneRun.perMb.back() / paneRun.perMb.front();
        const double bareGrowth = bareRun.perMb.back() / bareRun.perMb.front();
        state.counters["pane_ms"] = paneRun.total();
        state.counters["bare_ms"] = bareRun.total();
        state.counters["pane_over_bare"] = totalRatio;
        state.counters["pane_first_MB_ms"] = paneRun.perMb.front();
        state.counters["pane_median_MB_ms"] = median(paneRun.perMb);
        state.counters["pane_last_MB_ms"] = paneRun.perMb.back();
        state.counters["pane_last_over_first"] = paneGrowth;
        state.counters["bare_last_over_first"] = bareGrowth;
        std::printf("terminal append, %d MB in 4 KB pieces, scrollback %d lines:\n"
                    "  pane %.0f ms (first MB %.1f, median %.1f, last %.1f: last/first %.2f)\n"
                    "  bare QPlainTextEdit %.0f ms (first MB %.1f, median %.1f, last %.1f: "
                    "last/first %.2f)\n"
                    "  pane/bare %.2f; budget %.1f for both ratios\n",
                    megabytes, TerminalLog::scrollbackLines, paneRun.total(), paneRun.perMb.front(),
                    median(paneRun.perMb), paneRun.perMb.back(), paneGrowth, bareRun.total(),
                    bareRun.perMb.front(), median(bareRun.perMb), bareRun.perMb.back(), bareGrowth,
                    totalRatio, budget);
        if (totalRatio > budget || paneGrowth > budget)
            state.SkipWithError("over the budget");
    }
}

} // namespace

BENCHMARK(appendFiftyMb)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The pane's font, as in the program.
    Theme::apply(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
