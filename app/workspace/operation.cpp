#include "operation.h"

// Each kind's rules in one place; only the label of a run and of a tool varies.

Operation Operation::save()
{
    // The editor's write records its own snapshot, as every write of the editor does.
    return {.kind = OperationKind::Save,
            .label = QStringLiteral("Save"),
            .recorded = false,
            .solvable = false};
}

Operation Operation::run(const QString &deviceLabel)
{
    return {.kind = OperationKind::Run, .label = deviceLabel, .recorded = false};
}

Operation Operation::build()
{
    return {.kind = OperationKind::Build,
            .label = QStringLiteral("Build"),
            .recorded = false,
            .countsAsBuild = true};
}

Operation Operation::updateApp()
{
    return {.kind = OperationKind::UpdateApp,
            .label = QStringLiteral("Update App"),
            .changesCode = true};
}

Operation Operation::solveError()
{
    return {.kind = OperationKind::SolveError,
            .label = QStringLiteral("Solve Error"),
            .changesCode = true};
}

Operation Operation::tool(const QString &label)
{
    return {.kind = OperationKind::Tool, .label = label};
}

Operation Operation::restore()
{
    return {.kind = OperationKind::Restore,
            .label = QStringLiteral("Restore"),
            .recorded = false,
            .solvable = false};
}

Operation Operation::addSupabase()
{
    return {.kind = OperationKind::AddSupabase,
            .label = QStringLiteral("Add Supabase"),
            .solvable = false};
}
