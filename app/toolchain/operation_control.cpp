/*
 * Passes a stop request from a window down to the process groups of its operations. Each control
 * lists its running children, while the registry holds controls weakly, so an operation that is
 * over drops out by itself.
 */
#include "operation_control.h"

#include "process_group.h"

void OperationControl::stop()
{
    // Set before the signal, so that a listener asking stopping() already gets true.
    m_stopping = true;
    for (ProcessGroup *group : std::as_const(m_groups))
        group->stop();
    Q_EMIT stopRequested();
}

void OperationControl::add(ProcessGroup &group, const QString &line)
{
    m_groups << &group;
    Q_EMIT childStarted(line);
}

void OperationControl::remove(ProcessGroup &group)
{
    // A group not listed, or removed before, emits nothing, so childEnded never outnumbers
    // childStarted.
    if (m_groups.removeOne(&group))
        Q_EMIT childEnded();
}

OperationControls::~OperationControls()
{
    QList<ProcessGroup *> groups;
    for (const std::weak_ptr<OperationControl> &entry : std::as_const(m_controls)) {
        if (const OperationControlPointer control = entry.lock()) {
            control->stop();
            groups << control->groups();
        }
    }
    // Every child was asked to stop above, so their grace periods overlap: three stubborn children
    // take about two seconds, not six.
    ProcessGroup::end(groups);
}

OperationControls &OperationControls::of(QObject *window)
{
    auto *found = window->findChild<OperationControls *>(QString(), Qt::FindDirectChildrenOnly);
    return found ? *found : *new OperationControls(window);
}

void OperationControls::add(const OperationControlPointer &control)
{
    // Without this, expired entries would pile up for as long as the window lives.
    m_controls.removeIf(
        [](const std::weak_ptr<OperationControl> &entry) { return entry.expired(); });
    m_controls << control;
}

void OperationControls::stopAll()
{
    for (const std::weak_ptr<OperationControl> &entry : std::as_const(m_controls))
        if (const OperationControlPointer control = entry.lock())
            control->stop();
}

bool OperationControls::any() const
{
    for (const std::weak_ptr<OperationControl> &entry : m_controls)
        if (const OperationControlPointer control = entry.lock(); control && control->any())
            return true;
    return false;
}
