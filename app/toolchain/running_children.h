#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class ProcessGroup;

// A child or a model request was ended by the user's "Stop" (or Ctrl-C in the CLI).
class StoppedByUser : public Failure
{
public:
    StoppedByUser() : Failure(QStringLiteral("Stopped by user")) {}
};

// The children the command runner has running, so that their output can be followed live and
// the user can end them with everything they started; and the model requests in flight, which a
// stop ends as well.
class RunningChildren : public QObject
{
    Q_OBJECT
public:
    static RunningChildren &instance();

    bool any() const { return !m_groups.isEmpty() || m_requests > 0; }
    // Ends every running child with its descendants and emits stopRequested; until
    // allowStarts(), a child or request about to be started is refused with StoppedByUser as
    // well, so a chain of commands ends at once.
    void stopAll();
    bool stopping() const { return m_stopping; }
    void allowStarts() { m_stopping = false; }

    // The command runner's side.
    void add(ProcessGroup &group, const QString &line);
    void remove(ProcessGroup &group);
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
