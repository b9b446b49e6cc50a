#pragma once

#include <QString>

// Where workspace steps report: the status bar, the terminal, and the busy flag that covers the
// screen while a step runs. The session implements it for the screen and the CLI alike.
class WorkspaceReporter
{
public:
    virtual ~WorkspaceReporter() = default;
    virtual void setStatus(const QString &message) = 0;
    // A status that tells of a failure (the status bar shows it as one).
    virtual void setErrorStatus(const QString &message) { setStatus(message); }
    virtual void appendTerminal(const QString &text) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual bool busy() const = 0;
};
