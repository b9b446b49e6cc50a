#pragma once

#include "live_output.h"
#include "operation.h"
#include "operation_outcome.h"
#include "output_tail.h"
#include "workspace_reporter.h"

#include "backend/usage_service.h"
#include "toolchain/operation_control.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class WorkspaceEditor;

// What an operation's work yields: the text for the terminal, and for an AI change of the code
// the selected file's text afterwards.
struct ActionResult
{
    QString text;
    std::optional<QString> code;
};

// Runs the workspace's operations one at a time: the user's edits saved first, the snapshot
// before, the running line, the work, and the way of its end (the result, the no-credits
// dialog, the automatic error solving loop, or "Stopped"); the editor follows the disk
// afterwards. Every path ends in an OperationOutcome for the caller.
class OperationRunner : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<ActionResult>()>;
    // The model's fix for an error, as an action of the workspace (it knows the shown file).
    using SolveAction = std::function<Action(const QString &errorText)>;
    // The workspace's own part of a success (the prompt, the explanation, the editor), done
    // before "Success" is shown.
    using SuccessStep = std::function<QCoro::Task<>(Operation, ActionResult)>;

    static constexpr int maxAttempts = 4;
    // The running child's lines the busy layer can scroll back through.
    static constexpr int liveOutputLines = 500;

    OperationRunner(WorkspaceReporter &reporter, WorkspaceEditor &editor, UsageService usage,
                    SolveAction solve, SuccessStep onSuccess, QObject *parent = nullptr);

    void setProjectFolder(const QString &folder) { m_projectFolder = folder; }
    // Off (the CLI without --auto-solve), a failure is returned as it is: nothing reported,
    // nothing solved.
    void setAutoSolve(bool on) { m_autoSolve = on; }
    bool autoSolve() const { return m_autoSolve; }
    int attemptCount() const { return m_attemptCount; }
    const std::optional<QString> &runDevice() const { return m_runDevice; }
    void setRunDevice(const QString &deviceId) { m_runDevice = deviceId; }
    const LiveOutput &liveOutput() const { return m_liveOutput; }
    // The stop token and output observer of this workspace's operations, given to their work:
    // Stop ends their children and requests, and no other's.
    const OperationControlPointer &control() const { return m_control; }

    // The kind of operation that holds the workspace busy, when it is known.
    const std::optional<OperationKind> &running() const { return m_running; }
    // An operation the session runs outside run() (Add Supabase) names itself here.
    void noteRunning(OperationKind kind) { m_running = kind; }

    // Nothing while busy unless forced (the repair loop's rerun).
    QCoro::Task<OperationOutcome> run(Operation operation, Action action, bool force = false);
    // Ends the running children with everything they started, and the chain with them: no
    // automatic solving follows. Nothing when not busy.
    void stop();
    // The end of an operation: the editor follows what it wrote, then busy is cleared.
    void finish();
    // A snapshot of the files before an operation; a failure of the history is shown in the
    // terminal and the operation goes on.
    void record(const QString &label);
    // Status "Stopped", the terminal line, the end of the chain.
    OperationOutcome endStopped();
    // Shows a failure the model cannot mend and ends the operation with it, unsolved.
    OperationOutcome endUnsolvable(const QString &failure, FailureKind kind);
    bool stopRequested() const { return m_stopRequested; }
    // The busy flag changed: a stop belongs to the chain it was pressed in.
    void busyChanged(bool busy);

Q_SIGNALS:
    void succeeded(const Operation &operation, const QString &result);
    void noCreditsRequested();
    void solveErrorRequested(const QString &errorText);
    void liveOutputChanged();

private:
    QCoro::Task<OperationOutcome> solveAutomatically(QString errorText);
    QCoro::Task<OperationOutcome> rerun();

    WorkspaceReporter &m_reporter;
    WorkspaceEditor &m_editor;
    UsageService m_usage;
    SolveAction m_solve;
    SuccessStep m_onSuccess;
    QString m_projectFolder;
    bool m_autoSolve = true;
    bool m_stopRequested = false;
    int m_attemptCount = 0;
    std::optional<QString> m_runDevice;
    std::optional<OperationKind> m_running;
    LiveOutput m_liveOutput{liveOutputLines};
    // What the chain's children wrote, for the terminal when the user stops them.
    OutputTail m_outputBeforeStop;
    OperationControlPointer m_control = std::make_shared<OperationControl>();
};
