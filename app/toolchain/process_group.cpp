#include "process_group.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace {

// Long enough for `flutter run` to close the app it launched, short enough that Stop feels
// immediate when a child ignores the request.
constexpr int graceMilliseconds = 2000;

} // namespace

ProcessGroup::ProcessGroup()
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(graceMilliseconds);
    QObject::connect(&m_deadline, &QTimer::timeout, [this] { killRemaining(); });
#ifdef Q_OS_WIN
    m_job = CreateJobObjectW(nullptr, nullptr);
#endif
}

ProcessGroup::~ProcessGroup()
{
#ifdef Q_OS_WIN
    if (m_job)
        CloseHandle(m_job);
#endif
}

void ProcessGroup::becomeLeader()
{
#ifndef Q_OS_WIN
    setpgid(0, 0);
#endif
}

void ProcessGroup::adopt(const QProcess &process)
{
    m_leader = process.processId();
#ifndef Q_OS_WIN
    // The child may not have run its own setpgid yet; whichever call comes first makes the group.
    if (m_leader > 0)
        setpgid(pid_t(m_leader), pid_t(m_leader));
#else
    if (!m_job || m_leader <= 0)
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
#ifdef Q_OS_WIN
    // Windows has no polite request a console child reliably honours.
    killRemaining();
#else
    ::kill(-pid_t(m_leader), SIGTERM);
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
    ::kill(-pid_t(m_leader), SIGKILL);
#endif
}
