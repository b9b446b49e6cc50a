#include "operation.h"

Operation Operation::save()
{
    Operation operation;
    operation.kind = OperationKind::Save;
    operation.label = QStringLiteral("Save");
    operation.solvable = false;
    return operation;
}

Operation Operation::run(const QString &deviceLabel)
{
    Operation operation;
    operation.kind = OperationKind::Run;
    operation.label = deviceLabel;
    operation.recorded = false;
    return operation;
}

Operation Operation::build()
{
    Operation operation;
    operation.kind = OperationKind::Build;
    operation.label = QStringLiteral("Build");
    operation.recorded = false;
    operation.countsAsBuild = true;
    return operation;
}

Operation Operation::updateApp()
{
    Operation operation;
    operation.kind = OperationKind::UpdateApp;
    operation.label = QStringLiteral("Update App");
    operation.changesCode = true;
    return operation;
}

Operation Operation::solveError()
{
    Operation operation;
    operation.kind = OperationKind::SolveError;
    operation.label = QStringLiteral("Solve Error");
    operation.changesCode = true;
    return operation;
}

Operation Operation::tool(const QString &label)
{
    Operation operation;
    operation.kind = OperationKind::Tool;
    operation.label = label;
    return operation;
}

Operation Operation::restore()
{
    Operation operation;
    operation.kind = OperationKind::Restore;
    operation.label = QStringLiteral("Restore");
    operation.recorded = false;
    operation.solvable = false;
    return operation;
}

Operation Operation::addSupabase()
{
    Operation operation;
    operation.kind = OperationKind::AddSupabase;
    operation.label = QStringLiteral("Add Supabase");
    operation.solvable = false;
    return operation;
}
