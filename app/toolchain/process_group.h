#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

class QProcess;

// A child and every process it starts, ended together: its own session and process group on
// Linux and macOS, a job object on Windows. The user's "Stop" must not leave a build daemon or a
// launched app behind, and neither must the program's end.
class ProcessGroup
{
public:
    ProcessGroup();
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup &) = delete;
    ProcessGroup &operator=(const ProcessGroup &) = delete;

    // Called in the child between fork and exec: makes it the leader of a session and a group of
    // its own, without a controlling terminal, killed when `parent` (this process's id, taken
    // before the fork) ends.
    static void becomeLeader(qint64 parent);

    // Before the child starts. On Windows it then starts suspended, so that it is in the job
    // before it can start a process of its own; adopt() lets it run.
    void prepare(QProcess &process);
    // After the child started.
    void adopt(const QProcess &process);
    // Asks the whole group to end; what is still alive a moment later is killed.
    void stop();
    // Kills what is left of the group at once; only after stop().
    void killRemaining();
    bool stopped() const { return m_stopped; }

    // For the program's end, when no event loop will run the deadlines: stops each group and
    // waits, blocking, until its leader has ended or its grace since the stop has passed, then
    // kills what remains of it.
    static void end(const QList<ProcessGroup *> &groups);
    // Every group this process still has a child in, killed at once.
    static void killAll();

private:
    void signal(int number);
    bool leaderEnded() const;

    qint64 m_leader = 0;
    bool m_stopped = false;
    QTimer m_deadline;
    QElapsedTimer m_sinceStop;
#ifdef Q_OS_WIN
    void *m_job = nullptr;
    void *m_suspended = nullptr; // the PROCESS_INFORMATION of a child started suspended
#endif
};
