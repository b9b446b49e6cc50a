// Capture of 100 MB of child output by the command runner, against `cat` of the same file
// into another `cat` through a pipe (the cost of the pipe alone).
#include "core/allocator.h"
#include "core/wait_for_task.h"
#include "toolchain/command_runner.h"
#include "toolchain/operation_control.h"
#include "workspace/live_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 kSize = 100 * 1024 * 1024;

const QString &sourceFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("output.txt"));
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QByteArray line(99, 'o');
        line += '\n';
        QByteArray block;
        for (int i = 0; i < 10000; ++i)
            block += line;
        for (qint64 written = 0; written < kSize; written += block.size())
            out.write(block);
        out.close();
        // Read once, so both sides find it in the page cache: a cold read hides our own cost.
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        while (!in.read(1 << 20).isEmpty()) {
        }
        return file;
    }();
    return path;
}

// The runner copies the child's output through to our own stdout: send that to /dev/null
// while measuring, as the baseline does.
class StdoutToNull
{
public:
    StdoutToNull() : m_saved(dup(1))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~StdoutToNull()
    {
        dup2(m_saved, 1);
        close(m_saved);
    }

private:
    int m_saved;
};

void captureRepeatedly(benchmark::State &state, OperationControlPointer control = {})
{
    const QString file = sourceFile();
    for (auto _ : state) {
        StdoutToNull quiet;
        const CommandResult result = waitForTask(
            CommandRunner::runCommand(QStringLiteral("cat"), {file}, {}, {}, {}, control));
        benchmark::DoNotOptimize(result.stdoutBytes.size());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void CaptureByRunner(benchmark::State &state)
{
    captureRepeatedly(state);
}

// As the workspace runs a child: every piece also reaches the busy layer's last lines.
void CaptureFollowedLive(benchmark::State &state)
{
    LiveOutput live;
    live.start();
    const auto control = std::make_shared<OperationControl>();
    QObject::connect(control.get(), &OperationControl::outputArrived,
                     [&live](const QByteArray &bytes) { live.append(bytes); });
    captureRepeatedly(state, control);
    benchmark::DoNotOptimize(live.lines().size());
}

void CatThroughPipe(benchmark::State &state)
{
    const QString file = sourceFile();
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("cat \"$1\" | cat > /dev/null"),
                       QStringLiteral("sh"), file});
        process.waitForFinished(-1);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

} // namespace

BENCHMARK(CatThroughPipe)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(CaptureByRunner)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(CaptureFollowedLive)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

int main(int argc, char **argv)
{
    keepLargeBlocksForReuse();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
