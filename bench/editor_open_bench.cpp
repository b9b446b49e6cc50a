// Opening a 20,000-line Dart file into the workspace's editor, coloured through to the end,
// against a bare QScintilla editor with a plain C++ lexer loading the same text. Budget: 1.5 x
// the bare editor. Both are measured as a file switch (the editor and its lexer exist, the text
// is replaced) and as a first open (the editor made too). Prints the ratios of the best times.
#include "screens/workspace/code_editor.h"

#include <Qsci/qscilexercpp.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Code of the shape the generator writes: widgets, strings, comments, nesting.
QString dartFile(int lines)
{
    // The lines repeat in a cycle of 17, and %1 becomes the line's index, so the text varies:
    // index 7 gives "items.length * 7 + 0x1F".
    const QStringList shapes = {
        QStringLiteral("import 'package:flutter/material.dart';"),
        QStringLiteral("/// A screen that lists the items the user has saved."),
        QStringLiteral("class ItemList%1 extends StatefulWidget {"),
        QStringLiteral("  const ItemList%1({super.key, required this.items});"),
        QStringLiteral("  final List<String> items;"),
        QStringLiteral("  @override"),
        QStringLiteral("  Widget build(BuildContext context) {"),
        QStringLiteral("    final count = items.length * %1 + 0x1F; // how many rows"),
        QStringLiteral("    return ListView.builder(itemCount: count, itemBuilder: (c, i) {"),
        QStringLiteral("      if (i.isEven && items[i] != \"skip\") {"),
        QStringLiteral("        return Text('Row $i of ${items.length}', style: const "
                       "TextStyle(fontSize: 14));"),
        QStringLiteral("      }"),
        QStringLiteral("      /* spacer */ return const SizedBox(height: 8.5);"),
        QStringLiteral("    });"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
        QString(),
    };
    QString text;
    for (int i = 0; i < lines; ++i) {
        QString line = shapes.at(i % shapes.size());
        // QString::arg warns when the text has no place marker, so lines without one skip it.
        if (line.contains(u'%'))
            line = line.arg(i);
        text += line;
        text += u'\n';
    }
    return text;
}

// Built on the first call and shared afterwards. main makes that call before the benchmarks, so
// generating the text is never part of a measured time.
const QString &sample()
{
    static const QString text = dartFile(20000);
    return text;
}

std::map<std::string, double> g_best; // milliseconds

// try_emplace stores the time only when the name is new and otherwise yields the existing entry.
// Times of 12, 9 and 11 ms leave 9.
void record(const std::string &name, double milliseconds)
{
    double &best = g_best.try_emplace(name, milliseconds).first->second;
    best = std::min(best, milliseconds);
}

// Times each iteration itself because the library reports averages, while main compares best
// times. The library may call a benchmark more than once; g_best keeps the best over all the
// calls.
template <typename Work> void timed(benchmark::State &state, const char *name, Work work)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;
        record(name, elapsed.count());
    }
}

// Scintilla normally styles text only as far as it is needed for display. Asking for 0 to -1
// styles the whole document at once, so both editors do the full colouring inside the measured
// time.
void colourise(QsciScintilla &editor)
{
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    benchmark::DoNotOptimize(editor.SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
}

// The editor and its language are set up outside the timed work, so only replacing and colouring
// the text counts.
void switchCodeEditor(benchmark::State &state)
{
    CodeEditor editor;
    editor.setLanguage(QStringLiteral("dart"));
    timed(state, "switchCodeEditor", [&] {
        editor.setCode(sample());
        colourise(editor);
    });
}

void switchBareEditor(benchmark::State &state)
{
    QsciScintilla editor;
    QsciLexerCPP lexer;
    editor.setLexer(&lexer);
    timed(state, "switchBareEditor", [&] {
        editor.setText(sample());
        colourise(editor);
    });
}

// Everything is made inside the work, so the time covers construction, language setup, loading,
// colouring and also the editor's destruction.
void firstOpenCodeEditor(benchmark::State &state)
{
    timed(state, "firstOpenCodeEditor", [&] {
        CodeEditor editor;
        editor.setLanguage(QStringLiteral("dart"));
        editor.setCode(sample());
        colourise(editor);
    });
}

void firstOpenBareEditor(benchmark::State &state)
{
    timed(state, "firstOpenBareEditor", [&] {
        QsciScintilla editor;
        QsciLexerCPP lexer;
        editor.setLexer(&lexer);
        editor.setText(sample());
        colourise(editor);
    });
}

} // namespace

// Alternating, so that load on the machine falls on both sides alike.
BENCHMARK(switchBareEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The names given to timed must stay "switch" or "firstOpen" followed by "CodeEditor" or
// "BareEditor", as main builds its lookups from these parts.
BENCHMARK(switchCodeEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(firstOpenBareEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(firstOpenCodeEditor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed. Offscreen lets
    // the bench run without a display; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sample();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char *pair : {"switch", "firstOpen"}) {
        const auto ours = g_best.find(std::string(pair) + "CodeEditor");
        const auto bare = g_best.find(std::string(pair) + "BareEditor");
        // A benchmark filter on the command line can leave one side unmeasured, and then there is
        // no ratio to print.
        if (ours == g_best.end() || bare == g_best.end())
            continue;
        // 45 ms against 30 ms would print 1.500, exactly the budget. The ratio is for reading
        // only: the exit code stays 0 even above it.
        std::printf(
            "%s: CodeEditor %.2f ms, bare QScintilla %.2f ms (best), ratio %.3f (budget 1.5)\n",
            pair, ours->second, bare->second, ours->second / bare->second);
    }
    return 0;
}
