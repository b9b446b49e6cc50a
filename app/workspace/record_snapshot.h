#pragma once

#include "workspace_reporter.h"

#include <QString>

// A snapshot of the project's files before something writes into them, labelled with what
// writes. A history that fails is shown in the terminal and the write goes on: the user's work
// matters more than its record.
void recordSnapshot(WorkspaceReporter &reporter, const QString &projectFolder,
                    const QString &label);
