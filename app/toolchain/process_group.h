#pragma once

#include <QTimer>

class QProcess;

// A child and every process it starts, ended together: its own process group on Linux and
// macOS, a job object on Windows. The user's "Stop" must not leave a build daemon or a
// launched app behind.
class ProcessGroup
{
public:
    ProcessGroup();
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup &) = delete;
    ProcessGroup &operator=(const ProcessGroup &) = delete;

    // Called in the child between fork and exec: makes it the leader of a group of its own.
    static void becomeLeader();

    // After the child started.
    void adopt(const QProcess &process);
    // Asks the whole group to end; what is still alive a moment later is killed.
    void stop();
    // Kills what is left of the group at once; only after stop().
    void killRemaining();
    bool stopped() const { return m_stopped; }

private:
    qint64 m_leader = 0;
    bool m_stopped = false;
    QTimer m_deadline;
#ifdef Q_OS_WIN
    void *m_job = nullptr;
#endif
};
