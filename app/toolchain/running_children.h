#pragma once

#include "core/errors.h"

#include <QByteArray>
#include <QList>
#include <QObject>

class ProcessGroup;

// A child was ended by the user's "Stop" (or Ctrl-C in the CLI).
class StoppedByUser : public Failure
{
public:
    StoppedByUser() : Failure(QStringLiteral("Stopped by user")) {}
};

// The children the command runner has running, so that their output can be followed live and
// the user can end them with everything they started.
class RunningChildren : public QObject
{
    Q_OBJECT
public:
    static RunningChildren &instance();

    bool any() const { return !m_groups.isEmpty(); }
    // Ends every running child with its descendants; until allowStarts(), a child about to be
    // started is refused with StoppedByUser as well, so a chain of commands ends at once.
    void stopAll();
    bool stopping() const { return m_stopping; }
    void allowStarts() { m_stopping = false; }

    // The command runner's side.
    void add(ProcessGroup &group, const QString &line);
    void remove(ProcessGroup &group);
    void output(const char *data, qsizetype size)
    {
        emit outputArrived(QByteArray::fromRawData(data, size));
    }

signals:
    void childStarted(const QString &line);
    // Standard output and error in arrival order; the bytes are only valid during the call.
    void outputArrived(const QByteArray &bytes);
    void childEnded();

private:
    QList<ProcessGroup *> m_groups;
    bool m_stopping = false;
};
