#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class ProcessGroup;

// A child or a model request was ended by the user's "Stop" (or Ctrl-C in the CLI).
class StoppedByUser : public Failure
{
public:
    StoppedByUser() : Failure(QStringLiteral("Stopped by user")) {}
};

// One operation's stop token and output observer, passed down with its work: the children the
// command runner started for it, so that their output can be followed live and the user can end
// them with everything they started, and its model requests in flight, which a stop ends as
// well. Another operation's children are not its business.
class OperationControl : public QObject
{
    Q_OBJECT
public:
    bool any() const { return !m_groups.isEmpty() || m_requests > 0; }
    // Ends every running child with its descendants and emits stopRequested; until
    // allowStarts(), a child or request about to be started is refused with StoppedByUser as
    // well, so a chain of commands ends at once.
    void stop();
    bool stopping() const { return m_stopping; }
    void allowStarts() { m_stopping = false; }

    // The command runner's side.
    void add(ProcessGroup &group, const QString &line);
    void remove(ProcessGroup &group);
    const QList<ProcessGroup *> &groups() const { return m_groups; }
    // A request's side: it ends itself on stopRequested.
    void addRequest() { ++m_requests; }
    void removeRequest() { --m_requests; }
    void output(const char *data, qsizetype size)
    {
        Q_EMIT outputArrived(QByteArray::fromRawData(data, size));
    }

Q_SIGNALS:
    void childStarted(const QString &line);
    // Standard output and error in arrival order; the bytes are only valid during the call.
    void outputArrived(const QByteArray &bytes);
    void childEnded();
    void stopRequested();

private:
    QList<ProcessGroup *> m_groups;
    int m_requests = 0;
    bool m_stopping = false;
};

// Shared by the operation's owner and the work it runs: work that outlives its owner (a screen
// left mid-operation) still finds its control.
using OperationControlPointer = std::shared_ptr<OperationControl>;

// The controls of a window's operations (or of the command line's), so that closing it ends
// them all. Not a global: each window owns one.
class OperationControls : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Ends every child still running, waiting out their grace: the registry goes with its
    // window at the program's end, when no event loop is left to kill a child that ignores the
    // request.
    ~OperationControls() override;

    // The registry a window owns, made as its child on first use.
    static OperationControls &of(QObject *window);

    void add(const OperationControlPointer &control);
    void stopAll();
    bool any() const;

private:
    QList<std::weak_ptr<OperationControl>> m_controls;
};
