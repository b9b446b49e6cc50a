/*
 * Holds the process-wide list of running groups and announces their starts, ends and stops.
 */
#include "running_children.h"

#include "process_group.h"

RunningChildren &RunningChildren::instance()
{
    static RunningChildren children;
    return children;
}

void RunningChildren::stopAll()
{
    // Set before the signal, so its receivers already see stopping() as true.
    m_stopping = true;
    for (ProcessGroup *group : std::as_const(m_groups))
        group->stop();
    Q_EMIT stopRequested();
}

void RunningChildren::add(ProcessGroup &group, const QString &line)
{
    m_groups << &group;
    Q_EMIT childStarted(line);
}

void RunningChildren::remove(ProcessGroup &group)
{
    if (m_groups.removeOne(&group))
        Q_EMIT childEnded();
}
