#pragma once

#include "workspace/workspace_session.h"

#include <QString>

// The workspace of one command: its terminal lines, and nothing else, go to standard error as
// they are appended; the result of an operation that succeeded to standard output.
class CliWorkspace
{
public:
    // Raises for a name that is not a project folder name.
    CliWorkspace(const QString &projectName, bool autoSolve);
    ~CliWorkspace();
    CliWorkspace(const CliWorkspace &) = delete;
    CliWorkspace &operator=(const CliWorkspace &) = delete;

    WorkspaceSession &session() { return m_session; }
    // The command's end for an operation's outcome: a success prints its result on standard
    // output and gives 0; a stop gives 130; anything else 1, with the failure on standard error
    // unless the terminal already showed it. Raises the exhausted-credits failure when that
    // ended it.
    int finish(const OperationOutcome &outcome) const;

private:
    WorkspaceSession m_session;
    bool m_autoSolve;
};
