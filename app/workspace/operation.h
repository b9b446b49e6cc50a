#pragma once

#include <QString>

// The kinds of work the workspace runs through its operation runner.
enum class OperationKind { Save, Run, Build, UpdateApp, SolveError, Tool, Restore, AddSupabase };

// What the runner needs to know of an operation besides its work: its label, and how the runner
// treats it. Decisions are made on these fields, never on the label's text.
struct Operation
{
    OperationKind kind = OperationKind::Tool;
    // "> Running <label>..." in the terminal, and the snapshot's name in the history.
    QString label;
    // A snapshot of the files is taken before it runs. Runs and builds write only output the
    // history never holds; a restore and a save (the editor's write) record themselves.
    bool recorded = true;
    // A failure may go to automatic solving. Not for failures of the user's disk or history.
    bool solvable = true;
    // Counted as a build of the user's app once it succeeded.
    bool countsAsBuild = false;
    // Its result replaces what the editor shows (an AI change of the code).
    bool changesCode = false;

    static Operation save();
    // A run on a device, under the device's operation label.
    static Operation run(const QString &deviceLabel);
    static Operation build();
    static Operation updateApp();
    static Operation solveError();
    static Operation tool(const QString &label);
    static Operation restore();
    static Operation addSupabase();
};
