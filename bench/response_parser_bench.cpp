// Parsing model answers: 1 MB of 50 files (budget 10 ms), 10 MB (budget 12 x the 1 MB time),
// 50 MB (must not crash); 2 and 4 MB show where the time stops growing linearly. Run with
// 2>/dev/null: the parser's console lines go to standard error. The allocator is set up as the
// program sets it up: without that, every parse past a few MB gets its buffers as fresh pages
// from the kernel, and 10 MB costs about 90 times 1 MB.

#include "ai/response_parser.h"

#include "core/allocator.h"
#include "core/console.h"

#include <benchmark/benchmark.h>

namespace {

// An answer of `files` files of Dart-like code, about `bytes` long, with a dependency line.
QString makeAnswer(qsizetype bytes, int files)
{
    const QString line =
        QStringLiteral("    final value = compute(items[index], 'text\\n', \"quoted\"); // note\n");
    const qsizetype perFile = bytes / files;
    QString answer;
    answer.reserve(bytes + 4096);
    answer += QStringLiteral("Here is the app you asked for.\n```dart\n");
    for (int f = 0; f < files; ++f) {
        answer += QStringLiteral("// File: file_%1.dart\nimport 'package:flutter/material.dart';\n")
                      .arg(f);
        const qsizetype start = answer.size();
        while (answer.size() - start < perFile)
            answer += line;
        answer += QStringLiteral("\n");
    }
    answer += QStringLiteral("// File: readme.dart\nThank you\n\n// Dependencies: [http, provider, "
                             "device_preview]\n```\n");
    return answer;
}

void parseAnswer(benchmark::State &state)
{
    const QString answer = makeAnswer(state.range(0) * 1024 * 1024, 50);
    for (auto _ : state) {
        GeneratedCode record = ResponseParser::parse(answer);
        benchmark::DoNotOptimize(record);
    }
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

// The floor for comparison: one deep copy of the answer and one scan over it, which is what any
// parser must at least do. Where the 10 MB case leaves the cache, this shows it too.
void copyAndScanAnswer(benchmark::State &state)
{
    const QString answer = makeAnswer(state.range(0) * 1024 * 1024, 50);
    for (auto _ : state) {
        QString copy(answer.constData(), answer.size());
        benchmark::DoNotOptimize(copy.indexOf(u'\u2603'));
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(state.iterations() * answer.size() * 2);
}

} // namespace

BENCHMARK(copyAndScanAnswer)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(parseAnswer)->Arg(1)->Arg(2)->Arg(4)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(parseAnswer)->Arg(50)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse();
    setConsoleStream(ConsoleStream::StandardError);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
