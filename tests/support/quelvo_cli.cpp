/*
 * Runs the built command-line program as a child process, once per call, and returns its output
 * and exit code. Each call combines this process's environment with the stored changes, connects
 * output, interrupts and a deadline to a local event loop, and starts the child only after that.
 * The loop ends when the child finishes, fails to start or outlasts the deadline, and the
 * process's state afterwards tells which. A call changes nothing in the object, so its environment
 * changes and interrupt conditions apply to later runs too.
 */
#include "quelvo_cli.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

QString QuelvoCli::program()
{
#ifdef _WIN32
    return QStringLiteral(QUELVO_BUILD_DIR "/quelvo.exe");
#else
    return QStringLiteral(QUELVO_BUILD_DIR "/quelvo");
#endif
}

bool QuelvoCli::isBuilt()
{
    return QFileInfo(program()).isExecutable();
}

void QuelvoCli::setEnvironment(const QString &name, const QString &value)
{
    m_environment.insert(name, value);
}

void QuelvoCli::unsetEnvironment(const QString &name)
{
    // An entry without a value marks a removal: the run then lacks the variable even if this
    // process has it, which differs from setting it to an empty string.
    m_environment.insert(name, std::nullopt);
}

bool QuelvoCli::canInterrupt()
{
#ifdef _WIN32
    // Wine's ntdll exports wine_get_version and the one of Windows does not, so finding it tells
    // the two apart.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return !(ntdll && GetProcAddress(ntdll, "wine_get_version"));
#else
    return true;
#endif
}

CliRun QuelvoCli::operator()(const QStringList &arguments, const QByteArray &input) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = m_environment.cbegin(); it != m_environment.cend(); ++it) {
        if (it.value())
            environment.insert(it.key(), *it.value());
        else
            environment.remove(it.key());
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that fails to start never emits finished, so this error needs its own way out of
    // the loop. A crash still emits finished.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QByteArray out;
    QByteArray err;
    bool interrupted = false;
    const auto interrupt = [&] {
        // Process id 0 means there is no child. On Unix, kill(0, SIGINT) would signal the test's
        // own process group. The flag is set only after this check, so a request that comes too
        // early does not use up the single interrupt.
        if (interrupted || process.processId() == 0)
            return;
        interrupted = true;
#ifdef _WIN32
        // Ctrl-C reaches a console group as a whole; the command has a group of its own.
        GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, DWORD(process.processId()));
#else
        ::kill(pid_t(process.processId()), SIGINT);
#endif
    };
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] {
        out += process.readAllStandardOutput();
        // Searches all output so far, not just the new piece, so a text split over two reads is
        // still found.
        if (interruptAt && out.contains(*interruptAt))
            interrupt();
    });
    // Ends before the state its connections use.
    QObject interruptContext;
    if (m_interruptOn)
        m_interruptOn(&interruptContext, interrupt);
    QObject::connect(&process, &QProcess::readyReadStandardError,
                     [&] { err += process.readAllStandardError(); });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
#ifdef _WIN32
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_NEW_PROCESS_GROUP;
    });
#endif
    process.start(program(), arguments);
    process.write(input);
    // Closes standard input once the written bytes are through; a program that reads to the end of
    // its input would otherwise wait until the deadline.
    process.closeWriteChannel();
    timer.start(deadline);
    loop.exec();

    const QString command = (QStringList{QStringLiteral("quelvo")} + arguments).join(u' ');
    if (process.error() == QProcess::FailedToStart) {
        ADD_FAILURE() << "cannot start " << command.toStdString() << ": "
                      << process.errorString().toStdString();
        return {};
    }
    CliRun run;
    // Still running here means that the timer ended the loop. The exit code stays -1, but the
    // output up to the kill is returned.
    if (process.state() != QProcess::NotRunning) {
        ADD_FAILURE() << command.toStdString() << " did not end within "
                      << deadline.count() / 1000.0 << " s";
        process.kill();
        process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
#ifdef _WIN32
    // A Windows program's text output ends its lines as Windows does.
    out.replace("\r\n", "\n");
    err.replace("\r\n", "\n");
#endif
    run.out = QString::fromUtf8(out);
    run.err = QString::fromUtf8(err);
    return run;
}
