#pragma once

// The command-line program as a user runs it: arguments, standard input, both output streams and
// the exit code.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

struct CliRun
{
    int exitCode = -1; // -1 when it crashed, did not start or was stopped at the deadline
    QString out;
    QString err;
};

class QuelvoCli
{
public:
    // build/quelvo of the tests' build folder; tests skip when it is not built.
    static QString program();
    static bool isBuilt();

    // Runs the program and waits for its end with the event loop turning, so loopback servers of
    // this process keep answering. A run that outlasts the deadline is killed and fails the test,
    // naming the command.
    CliRun operator()(const QStringList &arguments, const QByteArray &input = {}) const;

    // Changes to the environment of the runs, over this process's environment at each run (the
    // stand-in SDK's switches are read from there).
    void setEnvironment(const QString &name, const QString &value);
    void unsetEnvironment(const QString &name);

    std::chrono::milliseconds deadline{30000};
    // Whether Ctrl-C can reach a run: not under Wine, which delivers no console control events
    // (GenerateConsoleCtrlEvent fails there with an invalid handle).
    static bool canInterrupt();
    // Ctrl-C (SIGINT) once standard output holds this text.
    std::optional<QByteArray> interruptAt;
    // Ctrl-C, once a run, when a signal of an object of the test fires during it (a fake server
    // receiving a request, say).
    template <typename Sender, typename Signal> void interruptOn(Sender *sender, Signal signal)
    {
        m_interruptOn = [sender, signal](QObject *context, std::function<void()> interrupt) {
            QObject::connect(sender, signal, context, [interrupt] { interrupt(); });
        };
    }

private:
    QMap<QString, std::optional<QString>> m_environment;
    std::function<void(QObject *, std::function<void()>)> m_interruptOn;
};
