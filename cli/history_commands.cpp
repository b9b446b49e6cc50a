// `quelvo history` and `quelvo undo`: the project's snapshots, and restoring one through the
// workspace as its "History" dialog does.
#include "cli.h"
#include "cli_workspace.h"

#include "projects/project_history.h"
#include "projects/project_store.h"
#include "toolchain/project_folder.h"

#include <algorithm>

namespace {

QString changedText(int files)
{
    return QString::number(files) +
           (files == 1 ? QStringLiteral(" file changed") : QStringLiteral(" files changed"));
}

// Columns two spaces apart; ids and labels padded to the longest, so the columns line up.
QCoro::Task<int> history(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    expectNoMoreArguments(arguments);
    // A mistyped name is an error, not an empty history.
    const QString folder = ProjectFolder::check(ProjectStore::projectPath(name)).path();
    const std::vector<HistorySnapshot> snapshots = ProjectHistory(folder).snapshots();
    qsizetype idWidth = 0;
    qsizetype labelWidth = 0;
    for (const HistorySnapshot &snapshot : snapshots) {
        idWidth = std::max(idWidth, snapshot.id.size());
        labelWidth = std::max(labelWidth, snapshot.label.size());
    }
    const QString gap = QStringLiteral("  ");
    for (const HistorySnapshot &snapshot : snapshots)
        printLine(snapshot.id.leftJustified(idWidth) + gap +
                  ProjectHistory::timeText(snapshot.time) + gap +
                  snapshot.label.leftJustified(labelWidth) + gap +
                  changedText(snapshot.filesChanged));
    co_return 0;
}

QCoro::Task<int> undo(QStringList arguments)
{
    const QString name = takeProjectFolderName(arguments);
    QString id;
    if (!arguments.isEmpty())
        id = takeWord(arguments, QStringLiteral("ID"));
    expectNoMoreArguments(arguments);
    CliWorkspace workspace(name, false);
    const OperationOutcome outcome = co_await workspace.session().restoreSnapshot(id);
    co_return workspace.finish(outcome);
}

const CliRegistration historyRegistration{"history", &history};
const CliRegistration undoRegistration{"undo", &undo};

} // namespace
