// A history snapshot after a change of 5 files against `git add -A && git commit -q` of the same
// change, on two identical copies of a project of 300 and of 20,000 files. Both sides are warm:
// each copy has one snapshot or commit already, and its files are in the page cache. Rounds
// alternate the sides; the best and the worst ratio of the rounds are printed.
#include "projects/project_history.h"

#include "core/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// files spread over folders of 100, each a Dart file of a few hundred bytes.
void writeProject(const QString &folder, int files)
{
    for (int i = 0; i < files; ++i) {
        const QString path =
            folder + QStringLiteral("/lib/feature_%1/widget_file_%2.dart").arg(i / 100).arg(i);
        writeFileAtomically(path, QStringLiteral("import 'package:flutter/material.dart';\n\n"
                                                 "class Widget%1 extends StatelessWidget {\n"
                                                 "  const Widget%1({super.key});\n"
                                                 "  @override\n"
                                                 "  Widget build(BuildContext context) =>\n"
                                                 "      const Text('%1');\n}\n")
                                      .arg(i)
                                      .toUtf8());
    }
    writeFileAtomically(folder + QStringLiteral("/.gitignore"),
                        QByteArrayLiteral("/build/\n.dart_tool/\n"));
    writeFileAtomically(folder + QStringLiteral("/pubspec.yaml"), QByteArrayLiteral("name: app\n"));
}

// Five files spread over the project get new content.
void changeFiles(const QString &folder, int files, int round)
{
    for (int k = 0; k < 5; ++k) {
        const int i = (k * files / 5 + round) % files;
        writeFileAtomically(
            folder + QStringLiteral("/lib/feature_%1/widget_file_%2.dart").arg(i / 100).arg(i),
            QStringLiteral("// round %1\nclass Changed%2 {}\n").arg(round).arg(i).toUtf8());
    }
}

bool runGit(const QString &folder, const QString &script)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
    return process.waitForFinished(-1) && process.exitCode() == 0;
}

// Without git's automatic gc, which would go on in the background into the next round.
const QString gitCommit = QStringLiteral(
    "git add -A && git -c user.name=Bench -c user.email=b@example.com -c gc.auto=0 commit -q -m "
    "change");

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void compare(int files, int rounds)
{
    QTemporaryDir ours;
    QTemporaryDir theirs;
    writeProject(ours.path(), files);
    writeProject(theirs.path(), files);
    // Warm: a first snapshot and a first commit, then a round of each untimed.
    ProjectHistory history(ours.path());
    history.record(QStringLiteral("Start"));
    if (!runGit(theirs.path(), QStringLiteral("git init -q && ") + gitCommit)) {
        std::fprintf(stderr, "git failed\n");
        return;
    }
    changeFiles(ours.path(), files, 0);
    history.record(QStringLiteral("Warm"));
    changeFiles(theirs.path(), files, 0);
    runGit(theirs.path(), gitCommit);

    std::vector<double> ratios;
    std::vector<double> oursMs;
    std::vector<double> gitMs;
    for (int round = 1; round <= rounds; ++round) {
        changeFiles(theirs.path(), files, round);
        QElapsedTimer timer;
        timer.start();
        runGit(theirs.path(), gitCommit);
        gitMs.push_back(elapsedMs(timer));

        changeFiles(ours.path(), files, round);
        timer.restart();
        const std::optional<QString> id = history.record(QStringLiteral("Update App"));
        oursMs.push_back(elapsedMs(timer));
        benchmark::DoNotOptimize(id);
        if (!id)
            std::fprintf(stderr, "round %d recorded nothing\n", round);
        ratios.push_back(oursMs.back() / gitMs.back());
    }
    const auto [best, worst] = std::minmax_element(ratios.begin(), ratios.end());
    std::sort(oursMs.begin(), oursMs.end());
    std::sort(gitMs.begin(), gitMs.end());
    std::printf("%6d files, %d rounds: record median %.2f ms, git add -A && commit median "
                "%.2f ms; ratio best %.2f, worst %.2f\n",
                files, rounds, oursMs[oursMs.size() / 2], gitMs[gitMs.size() / 2], *best, *worst);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    compare(300, rounds);
    compare(20000, std::max(3, rounds / 3));
    return 0;
}
