// Appending 50 MB to the workspace's terminal pane in 4 KB pieces, as a long build's output
// arrives: the pane is shown and the event loop runs after every piece. Budget: linear, the last
// MB costs at most 1.5 x the first. Reports both, and their ratio, per repetition.
#include "screens/workspace/terminal_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int pieceChars = 4096;
constexpr int piecesPerMb = 1024 * 1024 / pieceChars;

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

void appendFiftyMb(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    QStringList pieces;
    for (int i = 0; i < 64; ++i)
        pieces.append(piece(i));
    for (auto _ : state) {
        TerminalPane pane;
        pane.resize(300, 600);
        pane.show();
        pane.setText(QStringLiteral("No terminal output yet."));
        QCoreApplication::processEvents();
        std::vector<double> perMb;
        QElapsedTimer timer;
        for (int mb = 0; mb < megabytes; ++mb) {
            timer.start();
            for (int i = 0; i < piecesPerMb; ++i) {
                pane.appendPiece(pieces.at((mb * piecesPerMb + i) % pieces.size()));
                QCoreApplication::processEvents();
            }
            perMb.push_back(timer.nsecsElapsed() / 1e6);
        }
        benchmark::DoNotOptimize(pane.verticalScrollBar()->maximum());
        // The median shows whether the first MB was cheap or dear against the rest.
        std::vector<double> sorted = perMb;
        std::sort(sorted.begin(), sorted.end());
        state.counters["first_MB_ms"] = perMb.front();
        state.counters["median_MB_ms"] = sorted[sorted.size() / 2];
        state.counters["last_MB_ms"] = perMb.back();
        state.counters["last_over_first"] = perMb.back() / perMb.front();
    }
}

} // namespace

BENCHMARK(appendFiftyMb)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
