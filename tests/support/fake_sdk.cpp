#include "fake_sdk.h"

#include "toolchain/cmd_exe_escaping.h"
#include "toolchain/command_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// A file that cannot be opened reads as no lines, as when no tool has run yet.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Text ending in a line feed splits into one empty string too many: "a\nb\n" gives "a", "b"
    // and "". Only that last one is dropped; an empty line further up is an empty argument and
    // stays.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A killed process that the container's first process never reaps still shows, as a zombie.
bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the process name, which stands in parentheses and may itself hold
    // spaces or a ")", so the last ")" is the one that counts. In "12 (a) b) Z 1" it is at index
    // 8, and the letter is at 10.
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// The destructor clears exactly these names, so a variable set anywhere in this class must be
// listed here or it leaks into later tests.
const char *const kSwitches[] = {"QUELVO_FAKE_SDK_LOG",
                                 "QUELVO_FAKE_SDK_CWD_LOG",
                                 "QUELVO_FAKE_SDK_FAIL",
                                 "QUELVO_FAKE_SDK_EXIT_CODE",
                                 "QUELVO_FAKE_SDK_STDERR",
                                 "QUELVO_FAKE_SDK_STDOUT",
                                 "QUELVO_FAKE_SDK_SLEEP",
                                 "QUELVO_FAKE_SDK_CHATTER",
                                 "QUELVO_FAKE_SDK_PID_LOG",
                                 "QUELVO_FAKE_FLUTTER_STARTER",
                                 "QUELVO_FAKE_SDK_STDERR_EMPTY",
                                 "QUELVO_FAKE_FLUTTER_RUN_STAYS",
                                 "QUELVO_FAKE_FLUTTER_RUN_LOG_LINES"};

} // namespace

void PrintTo(FlutterStarter starter, std::ostream *out)
{
    *out << (starter == FlutterStarter::Kotlin ? "Kotlin" : "Groovy");
}

std::string starterName(const ::testing::TestParamInfo<FlutterStarter> &info)
{
    // GoogleTest finds PrintTo() through the parameter's type, which keeps test names and failure
    // messages alike.
    return ::testing::PrintToString(info.param);
}

QString appBuildScript(FlutterStarter starter)
{
    return starter == FlutterStarter::Kotlin ? QStringLiteral("android/app/build.gradle.kts")
                                             : QStringLiteral("android/app/build.gradle");
}

void startStandIn(QProcess &process, const QString &tool, const QStringList &arguments)
{
#ifdef Q_OS_WIN
    const std::optional<QString> script = CommandRunner::findExecutable(tool);
    const std::optional<QString> line =
        script ? cmdExeCommandLine(QDir::toNativeSeparators(*script), arguments) : std::nullopt;
    // The process is left unstarted when the tool is not found or its arguments cannot be quoted
    // for cmd.exe.
    if (!line)
        return;
    process.setProgram(QStringLiteral("cmd.exe"));
    // The program is set on its own, so its name and the space after it, 8 characters, are cut
    // from the line. Native arguments reach cmd.exe as they are, without Qt quoting them a second
    // time.
    process.setNativeArguments(line->mid(QStringLiteral("cmd.exe ").size()));
    process.start();
#else
    process.start(tool, arguments);
#endif
}

FakeSdk::FakeSdk(FlutterStarter starter)
{
    // Chosen either way: the stand-in's own default is the Kotlin DSL of current releases.
    qputenv("QUELVO_FAKE_FLUTTER_STARTER", starter == FlutterStarter::Kotlin
                                               ? QByteArrayLiteral("kotlin")
                                               : QByteArrayLiteral("groovy"));
    qputenv("QUELVO_FAKE_SDK_LOG", logPath().toUtf8());
    qputenv("QUELVO_FAKE_SDK_PID_LOG", (m_dir.path() + QStringLiteral("/pids.log")).toUtf8());
    qputenv("QUELVO_FAKE_SDK_CWD_LOG", (m_dir.path() + QStringLiteral("/cwd.log")).toUtf8());
}

FakeSdk::~FakeSdk()
{
    for (const char *name : kSwitches)
        qunsetenv(name);
}

QString FakeSdk::logPath() const
{
    return m_dir.path() + QStringLiteral("/calls.log");
}

// Reads one record per call: the tool, its arguments one per line, then "---". The lines
// "flutter", "build", "apk", "---" become the tool "flutter" with the arguments "build" and "apk".
// A record whose "---" has not been written yet is left out.
QList<FakeSdkCall> FakeSdk::calls() const
{
    const QStringList directories = readLines(m_dir.path() + QStringLiteral("/cwd.log"));
    QList<FakeSdkCall> calls;
    FakeSdkCall current;
    bool inCall = false;
    for (const QString &line : readLines(logPath())) {
        if (line == QLatin1String("---")) {
            // The number of calls finished so far is the index of this one, so the first record
            // takes the first directory. With too few directories the field stays empty.
            if (calls.size() < directories.size())
                current.workingDirectory = directories.at(calls.size());
            calls.append(current);
            current = {};
            inCall = false;
        } else if (!inCall) {
            current.tool = line;
            inCall = true;
        } else {
            current.arguments.append(line);
        }
    }
    return calls;
}

QStringList FakeSdk::commandLines() const
{
    QStringList lines;
    for (const FakeSdkCall &call : calls())
        lines.append((QStringList{call.tool} + call.arguments).join(QLatin1Char(' ')));
    return lines;
}

// Both logs must go together, because calls() pairs them by position. The log of process ids is
// kept.
void FakeSdk::clearLog()
{
    QFile::remove(logPath());
    QFile::remove(m_dir.path() + QStringLiteral("/cwd.log"));
}

// Each call replaces the previous failure completely: an output not given is unset, so that text
// from an earlier failOn() cannot show up in this one.
void FakeSdk::failOn(const QString &command, int exitCode, std::optional<QString> standardError,
                     std::optional<QString> standardOutput)
{
    if (standardOutput)
        qputenv("QUELVO_FAKE_SDK_STDOUT", standardOutput->toUtf8());
    else
        qunsetenv("QUELVO_FAKE_SDK_STDOUT");
    qputenv("QUELVO_FAKE_SDK_FAIL", command.toUtf8());
    qputenv("QUELVO_FAKE_SDK_EXIT_CODE", QByteArray::number(exitCode));
    if (standardError)
        qputenv("QUELVO_FAKE_SDK_STDERR", standardError->toUtf8());
    else
        qunsetenv("QUELVO_FAKE_SDK_STDERR");
    // Windows keeps no empty variable: setting one removes it.
    if (standardError && standardError->isEmpty())
        qputenv("QUELVO_FAKE_SDK_STDERR_EMPTY", "1");
    else
        qunsetenv("QUELVO_FAKE_SDK_STDERR_EMPTY");
}

// Ends the failure only; a delay or an app run that was set stays in force.
void FakeSdk::stopFailing()
{
    qunsetenv("QUELVO_FAKE_SDK_FAIL");
    qunsetenv("QUELVO_FAKE_SDK_EXIT_CODE");
    qunsetenv("QUELVO_FAKE_SDK_STDERR");
    qunsetenv("QUELVO_FAKE_SDK_STDERR_EMPTY");
    qunsetenv("QUELVO_FAKE_SDK_STDOUT");
}

void FakeSdk::setDelay(double seconds)
{
    qputenv("QUELVO_FAKE_SDK_SLEEP", QByteArray::number(seconds));
}

void FakeSdk::setLongRun(double seconds)
{
    // The chatter switch stays on until the object is destroyed, even if setDelay() is called
    // later.
    setDelay(seconds);
    qputenv("QUELVO_FAKE_SDK_CHATTER", "1");
}

void FakeSdk::setAppRuns(int logLines)
{
    qputenv("QUELVO_FAKE_FLUTTER_RUN_STAYS", "1");
    qputenv("QUELVO_FAKE_FLUTTER_RUN_LOG_LINES", QByteArray::number(logLines));
}

// These are the ids logged since the object was made, including processes that have ended.
QList<qint64> FakeSdk::waitingProcessIds() const
{
    QList<qint64> ids;
    for (const QString &line : readLines(m_dir.path() + QStringLiteral("/pids.log")))
        ids << line.toLongLong();
    return ids;
}

QList<qint64> FakeSdk::livingWaitingProcesses() const
{
    QList<qint64> living = waitingProcessIds();
    // A snapshot: a process that is just being stopped may still count, so a test may have to ask
    // again.
    living.removeIf([](qint64 pid) { return !processAlive(pid); });
    return living;
}
