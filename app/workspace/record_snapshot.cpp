/*
 * Catches a failure of the project history and turns it into one terminal line, so the caller's
 * write still goes ahead.
 */
#include "record_snapshot.h"

#include "core/errors.h"
#include "projects/project_history.h"

#include <exception>

void recordSnapshot(WorkspaceReporter &reporter, const QString &projectFolder, const QString &label)
{
    try {
        ProjectHistory(projectFolder).record(label);
    } catch (const std::exception &error) {
        reporter.appendTerminal(QStringLiteral("\n> History: ") + errorString(error) + u'\n');
    }
}
