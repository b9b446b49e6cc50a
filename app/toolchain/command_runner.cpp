#include "command_runner.h"

#include "child_environment.h"
#include "cmd_exe_escaping.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "operation_control.h"
#include "process_end.h"
#include "process_group.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <sys/mman.h>
#endif
#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace {

void writeTo(FILE *stream, const char *data, qsizetype size)
{
    std::fwrite(data, 1, size_t(size), stream);
    std::fflush(stream);
}

void writeTo(FILE *stream, const QByteArray &bytes)
{
    writeTo(stream, bytes.constData(), bytes.size());
}

// Output beyond this is dropped from its start: `flutter run` of an app that logs may run for
// hours, and only the end of what it wrote says why it stopped.
constexpr qsizetype keptBytes = 8 * 1024 * 1024;
// One byte more than is kept: the one before the kept part says whether that starts a line.
constexpr qsizetype ringBytes = keptBytes + 1;

QString amountOfBytes(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" bytes");
    if (bytes < 1024 * 1024)
        return QString::number(double(bytes) / 1024, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1) + QStringLiteral(" MB");
}

// One output channel of the child: copied through to one of our own streams in full and kept
// in memory up to its last keptBytes. It is read straight into one buffer, which turns into a
// ring once full: output can be hundreds of megabytes, and every extra copy or fresh page shows.
class OutputCopy
{
public:
    OutputCopy(QProcess::ProcessChannel channel, FILE *stream, OperationControl *control)
        : m_channel(channel), m_stream(stream), m_control(control)
    {
    }

    void drain(QProcess &process)
    {
        process.setReadChannel(m_channel);
        for (qint64 available; (available = process.bytesAvailable()) > 0;) {
            char *at = space(available);
            const qint64 read = process.read(at, std::min(available, room()));
            if (read <= 0)
                break;
            writeTo(m_stream, at, read);
            if (m_control)
                m_control->output(at, read);
            m_total += read;
            if (m_size < ringBytes)
                m_size += read;
            else
                m_next = (m_next + read) % ringBytes;
        }
    }

    // What was kept; when the start was dropped, a line saying how much comes first, and the
    // kept part starts with a line of its own where it has one.
    QByteArray bytes()
    {
        if (m_total <= keptBytes) {
            m_bytes.truncate(m_size);
            return std::move(m_bytes);
        }
        // The ring is full: the oldest byte, at m_next, is the one before the kept part.
        const bool startsLine = m_bytes.at(m_next) == '\n';
        QByteArrayView older(m_bytes.constData() + m_next + 1, ringBytes - m_next - 1);
        QByteArrayView newer(m_bytes.constData(), m_next);
        if (!startsLine) {
            if (const qsizetype feed = older.indexOf('\n'); feed >= 0) {
                older = older.sliced(feed + 1);
            } else if (const qsizetype late = newer.indexOf('\n'); late >= 0) {
                older = {};
                newer = newer.sliced(late + 1);
            }
        }
        const qint64 dropped = m_total - older.size() - newer.size();
        const QByteArray note = (QStringLiteral("[\u2026 ") + amountOfBytes(dropped) +
                                 QStringLiteral(" of earlier output left out \u2026]\n"))
                                    .toLocal8Bit();
        QByteArray kept;
        kept.reserve(note.size() + older.size() + newer.size());
        kept.append(note).append(older).append(newer);
        return kept;
    }

private:
    // Where the next read goes; room() says how much fits there.
    char *space(qint64 wanted)
    {
        if (m_size < ringBytes && m_size + wanted > m_bytes.size())
            grow(std::min<qsizetype>(std::max<qsizetype>(m_size + wanted, m_bytes.size() * 2),
                                     ringBytes));
        return m_bytes.data() + (m_size < ringBytes ? m_size : m_next);
    }
    qint64 room() const
    {
        return m_size < ringBytes ? m_bytes.size() - m_size : ringBytes - m_next;
    }

    // Large output goes into huge pages where the system has them: touching megabytes in 4 KB
    // pages costs several times the whole transfer through the pipe (one fault, and on virtual
    // machines one shadow mapping, per page). The block is moved by hand rather than
    // reallocated, so the advice stays with the pages that hold the output.
    void grow(qsizetype capacity)
    {
        constexpr qsizetype small = 1024 * 1024;
        if (capacity <= small) {
            m_bytes.resize(capacity);
            return;
        }
        QByteArray next(ringBytes, Qt::Uninitialized);
        adviseHugePages(next);
        std::copy_n(m_bytes.constData(), m_size, next.data());
        m_bytes = std::move(next);
    }

    static void adviseHugePages([[maybe_unused]] QByteArray &block)
    {
#ifdef Q_OS_LINUX
        constexpr quintptr hugePage = 2 * 1024 * 1024;
        const auto begin = (quintptr(block.data()) + hugePage - 1) & ~(hugePage - 1);
        const auto end = quintptr(block.data() + block.size()) & ~(hugePage - 1);
        if (end > begin)
            madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
    }

    QProcess::ProcessChannel m_channel;
    FILE *m_stream;
    OperationControl *m_control;
    QByteArray m_bytes;
    qsizetype m_size = 0; // bytes held, up to ringBytes
    qsizetype m_next = 0; // once full, where the oldest byte is and the next read goes
    qint64 m_total = 0;
};

bool needsQuotes(const QString &word)
{
    if (word.isEmpty())
        return true;
    for (QChar c : word) {
        if (c.isSpace() || c == u'"' || c == u'\'' || c == u'\\')
            return true;
    }
    return false;
}

// The command line as started, for failure messages: quoted where a word would not read back.
QString displayLine(const QString &program, const QStringList &arguments, const QSet<int> &secret)
{
    QStringList words{needsQuotes(program) ? u'"' + program + u'"' : program};
    for (int i = 0; i < arguments.size(); ++i) {
        QString word = secret.contains(i) ? CommandRunner::mask() : arguments.at(i);
        if (needsQuotes(word))
            word = u'"' +
                   QString(word)
                       .replace(u'\\', QStringLiteral("\\\\"))
                       .replace(u'"', QStringLiteral("\\\"")) +
                   u'"';
        words << word;
    }
    return words.join(u' ');
}

struct Launch
{
    QString path;            // the executable as found on the PATH (or as written)
    QString program;         // what QProcess starts
    QStringList arguments;   // its arguments (empty when nativeArguments is used)
    QString nativeArguments; // Windows: the cmd.exe command line
};

Launch launchFor(const QString &executable, const QStringList &arguments)
{
    const QString path = CommandRunner::findExecutable(executable).value_or(executable);
#ifdef Q_OS_WIN
    if (!path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        auto line = cmdExeCommandLine(QDir::toNativeSeparators(path), arguments);
        if (!line)
            throw Failure(
                QStringLiteral("An argument holds a line break or a double quote, which cannot "
                               "reach a batch file intact: ") +
                path);
        const QString comspec = qEnvironmentVariable("ComSpec", QStringLiteral("cmd.exe"));
        // The line starts with "cmd.exe": QProcess adds the program itself.
        return {path, comspec, {}, line->mid(QStringLiteral("cmd.exe ").size())};
    }
#endif
    return {path, path, arguments, {}};
}

// Keeps the child listed with its operation for exactly as long as the runner waits for it.
class ListedChild
{
public:
    ListedChild(OperationControl *control, ProcessGroup &group, const QString &line)
        : m_control(control), m_group(group)
    {
        if (m_control)
            m_control->add(m_group, line);
    }
    ~ListedChild()
    {
        if (m_control)
            m_control->remove(m_group);
    }
    ListedChild(const ListedChild &) = delete;
    ListedChild &operator=(const ListedChild &) = delete;

private:
    OperationControl *m_control;
    ProcessGroup &m_group;
};

// Runs one command: echo, start, copy-through capture, exit-code rule.
QCoro::Task<CommandResult>
execute(QString scriptLine, QString executable, QStringList arguments,
        std::optional<QString> workingDirectory, QSet<int> secret,
        std::optional<CommandRunner::EnvironmentSecrets> environmentSecrets,
        OperationControlPointer control)
{
    if (control && control->stopping())
        throw StoppedByUser();
    const QString directory = workingDirectory.value_or(QDir::currentPath());
    writeTo(consoleFile(), (QStringLiteral("$ ") + scriptLine + u'\n').toLocal8Bit());

    const Launch launch =
        launchFor(executable, environmentSecrets ? environmentSecrets->childArguments : arguments);
    const QString startedLine = displayLine(launch.path, arguments, secret);

    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
#ifdef Q_OS_WIN
    if (!launch.nativeArguments.isEmpty())
        process.setNativeArguments(launch.nativeArguments);
#endif
    if (workingDirectory)
        process.setWorkingDirectory(*workingDirectory);
    QProcessEnvironment environment = ChildEnvironment::forTools();
    // Nobody can answer a prompt: git then fails at once with its reason ("terminal prompts
    // disabled") instead of waiting for a password during `pub get`.
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    if (environmentSecrets) {
        for (auto it = environmentSecrets->variables.cbegin();
             it != environmentSecrets->variables.cend(); ++it)
            environment.insert(it.key(), it.value());
    }
    process.setProcessEnvironment(environment);
    // Nothing reaches a child from our input, terminal or pipe: a tool that reads it sees its
    // end at once.
    process.setStandardInputFile(QProcess::nullDevice());

#ifndef Q_OS_WIN
    process.setChildProcessModifier([parent = qint64(getpid())] {
        ProcessGroup::becomeLeader(parent);
#ifdef Q_OS_LINUX
        // Bigger pipes mean fewer wake-ups for a chatty child such as a build.
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
        fcntl(STDERR_FILENO, F_SETPIPE_SZ, 1 << 20);
#endif
    });
#endif

    OutputCopy out(QProcess::StandardOutput, consoleFile(), control.get());
    OutputCopy err(QProcess::StandardError, consoleFile(), control.get());
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] { out.drain(process); });
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { err.drain(process); });

    // Wait for the end of the run or of a failed start: QProcess reports a failed start only
    // through errorOccurred, never through finished, so both end in NotRunning.
    ProcessEnd end(process);
    ProcessGroup group;
    group.prepare(process);
    process.start();
    if (process.state() != QProcess::NotRunning) {
        group.adopt(process);
        const ListedChild listed(control.get(), group, startedLine);
        co_await qCoro(&end, &ProcessEnd::ended);
    }

    if (process.error() == QProcess::FailedToStart) {
        const bool inDirectory = QFileInfo(directory).isDir();
        const QString diagnostic = inDirectory
                                       ? QStringLiteral("  Check that ") + executable +
                                             QStringLiteral(" exists\n    command: ") + startedLine
                                       : QStringLiteral("Missing working directory ") + directory;
        writeTo(stderr, (diagnostic + u'\n').toLocal8Bit());
        throw CommandFailure(startedLine + QStringLiteral(", error: ") + process.errorString() +
                                 QStringLiteral(", workingDirectory: ") + directory,
                             std::nullopt, inDirectory ? executable : QString());
    }

    // Whatever is still buffered after the last notification.
    out.drain(process);
    err.drain(process);

    if (group.stopped()) {
        group.killRemaining();
        throw StoppedByUser();
    }

    // A crash has no exit code of its own; report it as a failure all the same.
    const std::int64_t exitCode =
        process.exitStatus() == QProcess::CrashExit && process.exitCode() == 0 ? -1
                                                                               : process.exitCode();
    CommandResult result{scriptLine, exitCode, out.bytes(), err.bytes()};
    if (result.exitCode != 0) {
        throw CommandFailure(startedLine + QStringLiteral(", exitCode ") +
                                 QString::number(result.exitCode) +
                                 QStringLiteral(", workingDirectory: ") + directory,
                             std::move(result));
    }
    co_return result;
}

} // namespace

const QString &CommandRunner::mask()
{
    static const QString value = QStringLiteral("********");
    return value;
}

QStringList CommandRunner::splitWords(QStringView line)
{
    QStringList words;
    QString word;
    bool inWord = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u' ' || c == u'\t') {
            if (inWord)
                words << std::exchange(word, {});
            inWord = false;
        } else if (c == u'"' || c == u'\'') {
            const qsizetype close = line.indexOf(c, i + 1);
            if (close < 0) {
                throw FormatError(
                    QStringLiteral("Unmatched ") +
                    (c == u'"' ? QStringLiteral("double") : QStringLiteral("single")) +
                    QStringLiteral(" quote."));
            }
            word += line.sliced(i + 1, close - i - 1);
            inWord = true;
            i = close;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

namespace {

QStringList executableExtensions()
{
#ifdef Q_OS_WIN
    // The SDK's bin folder holds "flutter" and "dart" shell scripts for other systems beside
    // flutter.bat and dart.bat: the name as written comes last.
    QStringList extensions;
    const QString pathExt = qEnvironmentVariable("PATHEXT", QStringLiteral(".COM;.EXE;.BAT;.CMD"));
    for (const QString &ext : pathExt.split(u';', Qt::SkipEmptyParts))
        extensions << ext.toLower();
    extensions << QString();
    return extensions;
#else
    return {QString()};
#endif
}

std::optional<QString> findInFolder(const QString &directory, const QString &name)
{
    for (const QString &extension : executableExtensions()) {
        const QFileInfo candidate(QDir(directory).filePath(name + extension));
#ifdef Q_OS_WIN
        if (candidate.isFile())
#else
        if (candidate.isFile() && candidate.isExecutable())
#endif
            return candidate.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> findOnPath(const QString &name)
{
#ifdef Q_OS_WIN
    const QChar separator = u';';
#else
    const QChar separator = u':';
#endif
    for (const QString &directory :
         qEnvironmentVariable("PATH").split(separator, Qt::SkipEmptyParts)) {
        if (std::optional<QString> found = findInFolder(directory, name))
            return found;
    }
    return std::nullopt;
}

// The Flutter SDK's own dart sits in the folder of its flutter. Another dart earlier on the PATH
// (a Dart SDK of its own, an older one) may not match the Flutter the project is built with.
std::optional<QString> findDartBesideFlutter()
{
    const std::optional<QString> flutter = findOnPath(QStringLiteral("flutter"));
    if (!flutter)
        return std::nullopt;
    const QFileInfo info(*flutter);
    if (std::optional<QString> dart = findInFolder(info.absolutePath(), QStringLiteral("dart")))
        return dart;
    // A link to the SDK's flutter (from /usr/local/bin, say): the SDK is where it points.
    const QString target = info.canonicalFilePath();
    if (!target.isEmpty() && target != info.absoluteFilePath())
        return findInFolder(QFileInfo(target).absolutePath(), QStringLiteral("dart"));
    return std::nullopt;
}

} // namespace

std::optional<QString> CommandRunner::findExecutable(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (name.contains(u'/') || name.contains(u'\\')) {
        const QFileInfo info(name);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
        return std::nullopt;
    }
    if (name == u"dart") {
        if (std::optional<QString> dart = findDartBesideFlutter())
            return dart;
    }
    return findOnPath(name);
}

QCoro::Task<QList<CommandResult>> CommandRunner::run(QString script,
                                                     std::optional<QString> workingDirectory,
                                                     OperationControlPointer control)
{
    QList<CommandResult> results;
    const QStringList lines = script.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &rawLine : lines) {
        const QString line = trim(rawLine);
        if (line.isEmpty())
            continue;
        QStringList words = splitWords(line);
        const QString executable = words.takeFirst();
        results << co_await execute(line, executable, words, workingDirectory, {}, {}, control);
    }
    co_return results;
}

QCoro::Task<CommandResult>
CommandRunner::runCommand(QString executable, QStringList arguments,
                          std::optional<QString> workingDirectory, QSet<int> secretArguments,
                          std::optional<EnvironmentSecrets> environmentSecrets,
                          OperationControlPointer control)
{
    // The echo and the result show the line as it reads back, with the secrets masked.
    const QString line = displayLine(executable, arguments, secretArguments);
    co_return co_await execute(line, executable, arguments, workingDirectory, secretArguments,
                               std::move(environmentSecrets), std::move(control));
}

QCoro::Task<QList<CommandResult>> CommandRunner::run(QString script, ProjectFolder folder)
{
    return run(std::move(script), folder.path(), folder.control());
}

QCoro::Task<CommandResult> CommandRunner::runCommand(QString executable, QStringList arguments,
                                                     ProjectFolder folder,
                                                     QSet<int> secretArguments,
                                                     std::optional<EnvironmentSecrets> secrets)
{
    return runCommand(std::move(executable), std::move(arguments), folder.path(),
                      std::move(secretArguments), std::move(secrets), folder.control());
}
