// A project's current code (300 files, 3 MB) read as a record, written as JSON and built into
// the update prompt: budget 30 ms.

#include "ai/code_applier.h"
#include "ai/prompt_builder.h"
#include "core/allocator.h"

#include "core/console.h"
#include "core/files.h"
#include "core/wait_for_task.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Set by main before the benchmarks run, since they receive only their State.
QTemporaryDir *g_project = nullptr;

// Whole lines are added until a file reaches 10 x 1024 characters, so 300 files make about 3 MB.
// The line holds a non-ASCII letter, quotes and a backslash, so the JSON writer has escaping to do
// throughout.
void writeProject(const QString &folder)
{
    const QString line =
        QStringLiteral("  Widget build(BuildContext context) => Text('caf\u00e9 \"$name\"\\t');\n");
    for (int f = 0; f < 300; ++f) {
        QString code;
        while (code.size() < 10 * 1024)
            code += line;
        writeUtf8FileAtomically(folder + QStringLiteral("/lib/file_%1.dart").arg(f), code);
    }
}

// Reads the files from disk in every iteration, so this is the whole path that the budget covers.
void currentCodeAndPrompt(benchmark::State &state)
{
    for (auto _ : state) {
        const GeneratedCode current = waitForTask(CodeApplier::currentCode(g_project->path()));
        const QString prompt = PromptBuilder::updatePrompt(current.toJsonText(),
                                                           QStringLiteral("Add a settings screen"));
        benchmark::DoNotOptimize(prompt);
    }
}

// Reads the project once, outside the timed loop. The difference from currentCodeAndPrompt is the
// cost of reading the files.
void jsonAndPromptOnly(benchmark::State &state)
{
    const GeneratedCode current = waitForTask(CodeApplier::currentCode(g_project->path()));
    for (auto _ : state) {
        const QString prompt = PromptBuilder::updatePrompt(current.toJsonText(),
                                                           QStringLiteral("Add a settings screen"));
        benchmark::DoNotOptimize(prompt);
    }
}

} // namespace

BENCHMARK(currentCodeAndPrompt)->Unit(benchmark::kMillisecond);
BENCHMARK(jsonAndPromptOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse();
    QCoreApplication app(argc, argv);
    // Keeps the program's own messages out of the benchmark results on standard output.
    setConsoleStream(ConsoleStream::StandardError);
    QTemporaryDir project;
    g_project = &project;
    writeProject(project.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
