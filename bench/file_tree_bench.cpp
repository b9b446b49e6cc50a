// The explorer's tree of a 20,000-file project against `find DIR | sort` of the same folder,
// both with the folder in the page cache.
#include "workspace/workspace_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// 20 top folders of 10 sub-folders of 100 files: 20,000 files, names of a Flutter project's
// length.
const QString &projectFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        for (int top = 0; top < 20; ++top) {
            for (int sub = 0; sub < 10; ++sub) {
                const QString folder =
                    dir.path() + QStringLiteral("/module_%1/feature_%2").arg(top).arg(sub);
                QDir().mkpath(folder);
                for (int file = 0; file < 100; ++file) {
                    QFile out(folder + QStringLiteral("/widget_file_%1.dart").arg(file));
                    out.open(QIODevice::WriteOnly);
                }
            }
        }
        return dir.path();
    }();
    return path;
}

void BM_FindSort(benchmark::State &state)
{
    const QString folder = projectFolder();
    for (auto _ : state) {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(QStringLiteral("sh"),
                      {QStringLiteral("-c"), QStringLiteral("find \"$1\" | sort"),
                       QStringLiteral("sh"), folder});
        process.waitForFinished(-1);
    }
}
BENCHMARK(BM_FindSort)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoadTree(benchmark::State &state)
{
    const QString folder = projectFolder();
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<FileTreeEntry> tree = WorkspaceFiles::buildTree(folder);
        count = tree.size();
    }
    benchmark::DoNotOptimize(count);
}
BENCHMARK(BM_LoadTree)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Warm both sides: one listing puts the folder in the caches.
    WorkspaceFiles::buildTree(projectFolder());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
