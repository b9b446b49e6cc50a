#include "process_group.h"

#include "group_watchdog.h"

#include <QProcess>

#include <chrono>
#include <thread>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <signal.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

// Long enough for `flutter run` to close the app it launched, short enough that Stop feels
// immediate when a child ignores the request.
constexpr int graceMilliseconds = 2000;

// The groups of every child this process is running, so that a last kill reaches them all:
// the command line's second Ctrl-C does not know which operations are under way.
QList<ProcessGroup *> &adoptedGroups()
{
    static QList<ProcessGroup *> groups;
    return groups;
}

#ifdef Q_OS_WIN
void setKillOnClose(HANDLE job, bool on)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = on ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}
#endif

} // namespace

ProcessGroup::ProcessGroup()
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(graceMilliseconds);
    QObject::connect(&m_deadline, &QTimer::timeout, [this] { killRemaining(); });
#ifdef Q_OS_WIN
    m_job = CreateJobObjectW(nullptr, nullptr);
    // The handle closes however this process ends, and the group with it.
    if (m_job)
        setKillOnClose(m_job, true);
#endif
}

ProcessGroup::~ProcessGroup()
{
    adoptedGroups().removeOne(this);
    // What is left of a group that ended (a build's daemon) may serve the next build, as it
    // would after a build run by hand.
    if (m_leader > 0)
        GroupWatchdog::forget(m_leader);
#ifdef Q_OS_WIN
    if (m_job) {
        setKillOnClose(m_job, false);
        CloseHandle(m_job);
    }
#endif
}

void ProcessGroup::becomeLeader([[maybe_unused]] qint64 parent)
{
#ifndef Q_OS_WIN
    // A session of its own leaves the child without a controlling terminal: a tool that asks
    // there (ssh for a passphrase, say) fails at once instead of stopping the operation.
    setsid();
#ifdef Q_OS_LINUX
    // The signal comes when the thread that forked ends: the UI thread, which ends with the
    // program. A parent that died before the request leaves the child with another one.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != pid_t(parent))
        _exit(127);
#endif
#endif
}

void ProcessGroup::prepare([[maybe_unused]] QProcess &process)
{
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *arguments) {
        arguments->flags |= CREATE_SUSPENDED;
        m_suspended = arguments->processInformation;
    });
#endif
}

void ProcessGroup::adopt(const QProcess &process)
{
    m_leader = process.processId();
#ifdef Q_OS_WIN
    // QProcess keeps the handles of its PROCESS_INFORMATION while the child runs.
    auto *suspended = static_cast<PROCESS_INFORMATION *>(std::exchange(m_suspended, nullptr));
    if (suspended && m_leader > 0) {
        if (m_job)
            AssignProcessToJobObject(m_job, suspended->hProcess);
        ResumeThread(suspended->hThread);
    }
#endif
    if (m_leader <= 0)
        return;
    adoptedGroups() << this;
    GroupWatchdog::watch(m_leader);
#ifdef Q_OS_WIN
    if (!m_job || suspended)
        return;
    if (HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, DWORD(m_leader))) {
        AssignProcessToJobObject(m_job, child);
        CloseHandle(child);
    }
#endif
}

void ProcessGroup::stop()
{
    if (m_leader <= 0 || m_stopped)
        return;
    m_stopped = true;
    m_sinceStop.start();
#ifdef Q_OS_WIN
    // Windows has no polite request a console child reliably honours.
    killRemaining();
#else
    signal(SIGTERM);
    m_deadline.start();
#endif
}

void ProcessGroup::killRemaining()
{
    if (!m_stopped)
        return;
    m_deadline.stop();
#ifdef Q_OS_WIN
    if (m_job)
        TerminateJobObject(m_job, 1);
#else
    signal(SIGKILL);
#endif
}

void ProcessGroup::signal([[maybe_unused]] int number)
{
#ifndef Q_OS_WIN
    // Until the child has made its session there is no group yet, and the child alone is all
    // there is to reach. Once it has been reaped its id may be another process's.
    if (::kill(-pid_t(m_leader), number) != 0 && errno == ESRCH && !leaderEnded())
        ::kill(pid_t(m_leader), number);
#endif
}

bool ProcessGroup::leaderEnded() const
{
#ifdef Q_OS_WIN
    return true;
#else
    // Looked at without reaping it, which stays QProcess's business.
    siginfo_t info = {};
    int options = WEXITED | WNOHANG | WNOWAIT;
#ifdef __WALL
    options |= __WALL;
#endif
    if (waitid(P_PID, id_t(m_leader), &info, options) != 0)
        return true;
    return info.si_pid != 0;
#endif
}

void ProcessGroup::end(const QList<ProcessGroup *> &groups)
{
    QList<ProcessGroup *> left;
    for (ProcessGroup *group : groups) {
        if (group->m_leader <= 0)
            continue;
        group->stop();
        left << group;
    }
    while (!left.isEmpty()) {
        left.removeIf([](ProcessGroup *group) {
            if (!group->leaderEnded() && !group->m_sinceStop.hasExpired(graceMilliseconds))
                return false;
            group->killRemaining();
            return true;
        });
        if (!left.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ProcessGroup::killAll()
{
    for (ProcessGroup *group : std::as_const(adoptedGroups())) {
        group->m_stopped = true;
        group->m_sinceStop.start();
        group->killRemaining();
    }
}
