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
    // 0 when the last operation ended in "Success"; 130 when the user stopped it; 1 otherwise
    // (given up, solved without a device to re-run on). Raises the exhausted-credits failure when
    // that ended it.
    int exitCode() const;

private:
    WorkspaceSession m_session;
    bool m_noCredits = false;
};
