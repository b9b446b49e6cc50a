// Start-up of the program against a minimal Qt window built in the same run: wall time from the
// process start to its first visible frame (the login screen, for a user without a saved
// sign-in, in local mode), and peak memory (maximum resident set). Budget: the time at most
// 1.5 x the minimal window's, the memory at most 2 x. Runs alternate between the two programs so
// that load on the machine hits both alike, with a pause after each so that one run's shutdown does
// not overlap the next; medians are compared. Every run takes the processor the bench started on:
// a virtual machine's processors need not be alike (on ours one takes 45% longer over a start than
// the other), and which program lands where would decide the ratio. QUELVO_STARTUP_RUNS sets the
// number of runs (default 7).
#include <QByteArray>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr double timeBudget = 1.5;
constexpr double memoryBudget = 2.0;

struct Measurement
{
    bool ok = false;
    double milliseconds = 0;
    long maxRssKb = 0;
};

std::string buildDir()
{
    const QByteArray dir = qgetenv("QUELVO_BUILD_DIR");
    return dir.isEmpty() ? std::string(QUELVO_BUILD_DIR) : dir.toStdString();
}

// Starts `program` with `environment` added, reads its standard output until "first frame",
// then waits for it to end and takes its peak memory.
Measurement measure(const std::string &program, const std::vector<std::string> &environment)
{
    std::vector<std::string> variables;
    for (char **e = environ; *e; ++e) {
        const std::string variable(*e);
        const std::string name = variable.substr(0, variable.find('='));
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string &v) { return v.rfind(name + '=', 0) == 0; }))
            variables.push_back(variable);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char *> envp;
    for (std::string &v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = program;
    char *argv[] = {path.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return {};
    }
    std::string output;
    char buffer[256];
    Measurement result;
    while (true) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, size_t(n));
        if (output.find("first frame\n") != std::string::npos) {
            result.milliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            result.ok = true;
            break;
        }
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.ok = result.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.maxRssKb = usage.ru_maxrss;
    // What a run leaves behind (the local backend finishing its shutdown) must not slow the next.
    usleep(300 * 1000);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartupToFirstFrame(benchmark::State &state)
{
    const std::string host = buildDir() + "/quelvo_ai_tool";
    const std::string minimal = buildDir() + "/tests/fixtures/minimal_qt_window";
    if (access(host.c_str(), X_OK) != 0 || access(minimal.c_str(), X_OK) != 0) {
        state.SkipWithError(
            "build quelvo_ai_tool, app, quelvo-backend and minimal_qt_window first");
        return;
    }
    // One user without a saved sign-in for all runs: the login screen each time, the local
    // backend's data folder made in the first (warm-up) run.
    QTemporaryDir home;
    const std::string root = home.path().toStdString();
    const std::string platform = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                                     ? std::string("offscreen")
                                     : qgetenv("QT_QPA_PLATFORM").toStdString();
    const std::vector<std::string> environment{"HOME=" + root,
                                               "XDG_CONFIG_HOME=" + root + "/.config",
                                               "XDG_DATA_HOME=" + root + "/.local/share",
                                               "XDG_CACHE_HOME=" + root + "/.cache",
                                               "QT_QPA_PLATFORM=" + platform,
                                               "QUELVO_EXIT_AFTER_FIRST_FRAME=1",
                                               "QUELVO_BACKEND_URL=",
                                               "QUELVO_ANON_KEY="};
    // The children inherit the bench's one processor.
    const int cpu = sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (cpu < 0 || sched_setaffinity(0, sizeof one, &one) != 0) {
        state.SkipWithError("cannot keep the runs on one processor");
        return;
    }
    bool ok = true;
    ok &= measure(host, environment).ok && measure(minimal, environment).ok; // warm-up

    bool envOk = false;
    const int runs = std::max(1, qEnvironmentVariableIntValue("QUELVO_STARTUP_RUNS", &envOk));
    std::vector<double> hostMs, minimalMs, hostKb, minimalKb;
    for (auto _ : state) {
        for (int i = 0; i < (envOk ? runs : 7); ++i) {
            const Measurement h = measure(host, environment);
            const Measurement m = measure(minimal, environment);
            ok &= h.ok && m.ok;
            hostMs.push_back(h.milliseconds);
            minimalMs.push_back(m.milliseconds);
            hostKb.push_back(double(h.maxRssKb));
            minimalKb.push_back(double(m.maxRssKb));
        }
        state.SetIterationTime(median(hostMs) / 1000.0);
    }
    if (!ok) {
        state.SkipWithError("a program did not reach its first frame");
        return;
    }
    const auto [hostBest, hostWorst] = std::minmax_element(hostMs.begin(), hostMs.end());
    const auto [minimalBest, minimalWorst] =
        std::minmax_element(minimalMs.begin(), minimalMs.end());
    const double timeRatio = median(hostMs) / median(minimalMs);
    const double memoryRatio = median(hostKb) / median(minimalKb);
    state.counters["quelvo_ms"] = median(hostMs);
    state.counters["minimal_ms"] = median(minimalMs);
    state.counters["time_ratio"] = timeRatio;
    state.counters["quelvo_maxrss_kb"] = median(hostKb);
    state.counters["minimal_maxrss_kb"] = median(minimalKb);
    state.counters["memory_ratio"] = memoryRatio;
    std::printf("start-up to first frame, %zu runs each on processor %d (medians; best to worst):\n"
                "  quelvo %.0f ms (%.0f to %.0f), minimal Qt window %.0f ms (%.0f to %.0f): "
                "%.2fx, budget %.1fx\n"
                "  peak memory: quelvo %.0f KB, minimal %.0f KB: %.2fx, budget %.1fx\n",
                hostMs.size(), cpu, median(hostMs), *hostBest, *hostWorst, median(minimalMs),
                *minimalBest, *minimalWorst, timeRatio, timeBudget, median(hostKb),
                median(minimalKb), memoryRatio, memoryBudget);
    if (timeRatio > timeBudget || memoryRatio > memoryBudget)
        state.SkipWithError("over the budget against the minimal Qt window");
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
