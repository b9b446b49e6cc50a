#include "interrupt.h"

#include "toolchain/process_group.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QSocketNotifier>

#include <csignal>
#include <unistd.h>
#endif

namespace {

std::function<bool()> &stopHandler()
{
    static std::function<bool()> handler;
    return handler;
}

// The signal handler reaches main's registry through this.
OperationControls *commandControls = nullptr;

// On the main thread, outside the signal handler.
void interrupted()
{
    static int count = 0;
    if (++count == 1 && stopHandler() && stopHandler()())
        return;
    if (count == 1 && commandControls && commandControls->any()) {
        // The command's failure path ends the program with the stop's exit code.
        commandControls->stopAll();
        return;
    }
    // Children live in groups of their own: leaving now without them would hand whatever
    // ignored the first request (a `flutter run` stuck closing its app) to init.
    ProcessGroup::killAll();
    std::fputs(Interrupt::stoppedLine(), stderr);
    std::fflush(nullptr);
    std::_Exit(Interrupt::exitCode);
}

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleControl(DWORD type)
{
    if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT)
        return FALSE;
    QMetaObject::invokeMethod(QCoreApplication::instance(), &interrupted, Qt::QueuedConnection);
    return TRUE;
}
#else
int wakeUp[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(wakeUp[1], &byte, 1);
}
#endif

} // namespace

namespace Interrupt {

void install(OperationControls &controls)
{
    commandControls = &controls;
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    if (::pipe(wakeUp) != 0)
        return;
    auto *notifier =
        new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        if (::read(wakeUp[0], &byte, 1) == 1)
            interrupted();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A closed terminal (SIGHUP) or a polite kill (SIGTERM) ends the command as Ctrl-C does.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
#endif
}

OperationControlPointer newControl()
{
    auto control = std::make_shared<OperationControl>();
    if (commandControls)
        commandControls->add(control);
    return control;
}

void setStopHandler(std::function<bool()> handler)
{
    stopHandler() = std::move(handler);
}

const char *stoppedLine()
{
    return "\n> Stopped by user\n";
}

} // namespace Interrupt
