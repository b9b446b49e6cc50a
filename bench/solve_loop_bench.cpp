// The automatic repair loop's own cost: a run that keeps failing goes through four AI attempts
// and five runs of the stand-in SDK, the model a loopback fake. The same five failing runs
// started directly give the children's share; what is left, per attempt, is the loop's own
// overhead (the loopback model round trip included).
#include "backend/backend_client.h"
#include "core/errors.h"
#include "core/platform.h"
#include "core/wait_for_task.h"
#include "projects/project_store.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "toolchain/command_runner.h"
#include "toolchain/run_device.h"
#include "workspace/workspace_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const QString kFix =
    QStringLiteral("```dart\n// File: main.dart\nimport 'package:flutter/material.dart';\n"
                   "void main() => runApp(const Text('fixed'));\n```");

// Runs the device's command `runs` times, one after another, and returns the total time, not the
// mean. A CommandFailure is the expected end of each run, so it is swallowed and the next one
// starts.
double childrenMilliseconds(const QString &folder, const RunDevice &device, int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int run = 0; run < runs; ++run) {
        try {
            waitForTask(CommandRunner::run(device.command, folder));
        } catch (const CommandFailure &) {
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// Times one whole failing runApp on a fresh session. Making and binding the session stays outside
// the timer.
double chainMilliseconds(const QString &name, BackendClient *client,
                         FakeGenerativeEndpoint &endpoint, const RunDevice &device)
{
    // One queued answer per attempt, in place before the run starts asking for them.
    for (int attempt = 0; attempt < WorkspaceSession::maxAttempts; ++attempt)
        endpoint.answer(kFix);
    WorkspaceSession session(name, client);
    session.bind();
    QElapsedTimer timer;
    timer.start();
    waitForTask(session.runApp(device.id));
    const double elapsed = double(timer.nsecsElapsed()) / 1e6;
    // "Error" is the wanted end here. Another status only prints a warning; the time is still
    // returned and counted.
    if (session.statusMessage() != u"Error")
        std::fprintf(stderr, "unexpected end: %s\n", qPrintable(session.statusMessage()));
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // The environment is changed before the services and stores below are used, so home and
    // documents paths point into the temporary folder.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DOCUMENTS_DIR", QFile::encodeName(home.path() + QStringLiteral("/Documents")));
    // Put in front, so the test tools are found before installed ones of the same name.
    qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR) + ':' + qgetenv("PATH"));
    Platform::registerCoreServices();

    LocalBackend backend;
    FakeGenerativeEndpoint endpoint;
    FakeSdk sdk;
    backend.createUser(QStringLiteral("bench@example.com"), QStringLiteral("secret-password-1"));
    endpoint.installIn(backend);
    BackendClient *client = waitForTask(BackendClient::initialize(backend.config()));
    waitForTask(client->signInWithPassword(QStringLiteral("bench@example.com"),
                                           QStringLiteral("secret-password-1")));
    const QString name = QStringLiteral("loop_bench");
    waitForTask(ProjectStore::createProject(name));
    const QString folder = ProjectStore::projectPath(name);
    const RunDevice device = runDevices().first();
    sdk.failOn(QStringLiteral("run"));

    // Text that is not a number gives 0 from atoi, which is raised to 1 round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> overheads;
    for (int round = 0; round < rounds; ++round) {
        // The 5 is the first run plus one after each of the four attempts; it has to change along
        // with maxAttempts.
        const double children = childrenMilliseconds(folder, device, 5);
        const double chain = chainMilliseconds(name, client, endpoint, device);
        // With a chain of 900 ms and children of 700 ms, 200 / 4 gives 50 ms per attempt, just
        // within the budget.
        const double perAttempt = (chain - children) / WorkspaceSession::maxAttempts;
        overheads.push_back(perAttempt);
        std::printf("round %d: chain %.1f ms, children %.1f ms, overhead %.1f ms per attempt\n",
                    round + 1, chain, children, perAttempt);
    }
    std::sort(overheads.begin(), overheads.end());
    std::printf("overhead per attempt: best %.1f ms, worst %.1f ms (budget 50 ms)\n",
                overheads.front(), overheads.back());
    // The slowest round decides the exit code, so a single round over 50 ms fails the bench.
    return overheads.back() <= 50.0 ? 0 : 1;
}
