#include "operation_runner.h"

#include "record_snapshot.h"
#include "workspace_editor.h"

#include "ai/ai_code_service.h"
#include "core/errors.h"
#include "core/text.h"
#include "toolchain/project_folder.h"
#include "toolchain/run_device.h"
#include "toolchain/toolchain_service.h"

#include <QPointer>

#include <exception>

namespace {

QCoro::Task<ActionResult> runOn(QString folder, QString deviceId, OperationControlPointer control)
{
    const QString text = co_await ToolchainService(ProjectFolder::check(folder, std::move(control)))
                             .runApp(deviceId);
    co_return ActionResult{text, std::nullopt};
}

} // namespace

OperationRunner::OperationRunner(WorkspaceReporter &reporter, WorkspaceEditor &editor,
                                 UsageService usage, SolveAction solve, SuccessStep onSuccess,
                                 QObject *parent)
    : QObject(parent), m_reporter(reporter), m_editor(editor), m_usage(std::move(usage)),
      m_solve(std::move(solve)), m_onSuccess(std::move(onSuccess))
{
    connect(m_control.get(), &OperationControl::childStarted, this, [this] {
        if (!m_reporter.busy())
            return;
        m_liveOutput.start();
        Q_EMIT liveOutputChanged();
    });
    connect(m_control.get(), &OperationControl::outputArrived, this,
            [this](const QByteArray &bytes) {
                if (!m_reporter.busy() || !m_liveOutput.started())
                    return;
                m_liveOutput.append(bytes);
                m_outputBeforeStop.append(bytes);
                Q_EMIT liveOutputChanged();
            });
}

void OperationRunner::busyChanged(bool busy)
{
    m_stopRequested = false;
    m_control->allowStarts();
    if (!busy) {
        m_running.reset();
        m_liveOutput = LiveOutput(liveOutputLines);
        m_outputBeforeStop = OutputTail();
    }
}

QCoro::Task<OperationOutcome> OperationRunner::run(Operation operation, Action action, bool force)
{
    if (m_reporter.busy() && !force)
        co_return OperationOutcome::notRun();
    QPointer<OperationRunner> self(this);
    if (operation.kind != OperationKind::Save) {
        // The operation works on the files, so what the user typed goes there first. A failed
        // write is the user's disk, not the app's code: shown, and the operation not run.
        if (const std::optional<QString> failure = m_editor.saveUnsavedEdits()) {
            co_return OperationOutcome::notRun(
                m_editor.reportUnsaved(QStringLiteral("Not run: "), *failure));
        }
    }
    m_reporter.setBusy(true);
    m_running = operation.kind;
    m_reporter.setStatus(QStringLiteral("Processing..."));
    m_reporter.appendTerminal(QStringLiteral("\n> Running ") + operation.label +
                              QStringLiteral("...\n"));
    if (operation.recorded)
        record(operation.label);

    ActionResult result;
    std::optional<QString> failure;
    FailureKind failureKind = FailureKind::Code;
    bool noCredits = false;
    bool stopped = false;
    try {
        QCoro::Task<ActionResult> task = action();
        result = co_await std::move(task);
    } catch (const InsufficientCreditsFailure &) {
        noCredits = true;
    } catch (const StoppedByUser &) {
        stopped = true;
    } catch (const std::exception &error) {
        failure = errorString(error);
        failureKind = ::failureKind(error);
    }
    if (!self)
        co_return OperationOutcome::notRun();
    if (stopped || (failure && m_stopRequested))
        co_return endStopped();

    if (noCredits) {
        // Nothing runs any more: "Processing..." would tell otherwise.
        m_reporter.setErrorStatus(QStringLiteral("No Credits Available"));
        finish();
        Q_EMIT noCreditsRequested();
        co_return OperationOutcome::noCredits();
    }
    if (failure) {
        if (!m_autoSolve) {
            finish();
            co_return OperationOutcome::failed(*failure, failureKind);
        }
        if (!operation.solvable || failureKind != FailureKind::Code) {
            // Not an error of the app's code (what the user typed, a missing tool or device,
            // the history, the disk): the model cannot mend it, so it is shown and never sent.
            const OperationOutcome shown = endUnsolvable(*failure, failureKind);
            finish();
            co_return shown;
        }
        const OperationOutcome solved = co_await solveAutomatically(*failure);
        if (self)
            finish();
        co_return solved;
    }

    if (operation.countsAsBuild) {
        UsageService usage = m_usage;
        try {
            co_await usage.incrementAnalytics(QStringLiteral("appBuild"));
        } catch (const std::exception &) {
        }
        if (!self)
            co_return OperationOutcome::success(result.text);
    }
    QCoro::Task<> step = m_onSuccess(operation, result);
    co_await std::move(step);
    if (!self)
        co_return OperationOutcome::success(result.text);
    m_reporter.setStatus(QStringLiteral("Success"));
    m_reporter.appendTerminal(result.text + u'\n');
    m_attemptCount = 0;
    finish();
    Q_EMIT succeeded(operation, result.text);
    co_return OperationOutcome::success(result.text);
}

void OperationRunner::stop()
{
    if (!m_reporter.busy())
        return;
    m_stopRequested = true;
    m_control->stop();
}

void OperationRunner::finish()
{
    // A rerun inside the repair loop already finished the chain: the disk is read once.
    if (!m_reporter.busy())
        return;
    m_editor.followDisk();
    m_reporter.setBusy(false);
}

OperationOutcome OperationRunner::endStopped()
{
    const QString output = m_outputBeforeStop.text();
    if (!output.isEmpty())
        m_reporter.appendTerminal(output.endsWith(u'\n') ? output : output + u'\n');
    m_reporter.setErrorStatus(QStringLiteral("Stopped"));
    m_reporter.appendTerminal(QStringLiteral("\n> Stopped by user\n"));
    m_attemptCount = 0;
    finish();
    return OperationOutcome::stopped();
}

OperationOutcome OperationRunner::endUnsolvable(const QString &failure, FailureKind kind)
{
    // The status line holds one line: a failure of the user or the machine says "Error" there.
    m_reporter.setErrorStatus(kind == FailureKind::Code ? failure : QStringLiteral("Error"));
    m_reporter.appendTerminal(QStringLiteral("> Error: ") + failure + u'\n');
    // A rerun of the loop may end here: the next operation starts its own count.
    m_attemptCount = 0;
    return OperationOutcome::failed(failure, kind);
}

void OperationRunner::record(const QString &label)
{
    recordSnapshot(m_reporter, m_projectFolder, label);
}

QCoro::Task<OperationOutcome> OperationRunner::solveAutomatically(QString errorText)
{
    QPointer<OperationRunner> self(this);
    if (m_stopRequested)
        co_return endStopped();
    const int attempt = ++m_attemptCount;
    if (attempt > maxAttempts) {
        m_reporter.setErrorStatus(QStringLiteral("Error"));
        m_reporter.appendTerminal(QStringLiteral("\n> Error:\n") + errorText + u'\n');
        m_attemptCount = 0;
        Q_EMIT solveErrorRequested(errorText);
        co_return OperationOutcome::failed(errorText);
    }
    const QString progress = QStringLiteral("Solving error... (Attempt ") +
                             QString::number(attempt) + u'/' + QString::number(maxAttempts) + u')';
    m_reporter.setStatus(progress);
    m_reporter.appendTerminal(QStringLiteral("\n> ") + progress + u'\n');
    // Which error this attempt works on, so the user can follow the loop.
    m_reporter.appendTerminal(QStringLiteral("> Solving: ") + firstLine(errorText) + u'\n');

    std::optional<QString> nextError;
    FailureKind nextKind = FailureKind::Code;
    OperationOutcome outcome = OperationOutcome::failed(errorText);
    try {
        // The fix writes into the project like any AI change: its snapshot comes first.
        record(Operation::solveError().label);
        const Action solve = m_solve(errorText);
        QCoro::Task<ActionResult> fix = solve();
        const ActionResult fixed = co_await std::move(fix);
        if (!self)
            co_return outcome;
        // A failed save left edits in the field; they stay. A file that could not be read has
        // no text for the fix to replace.
        if (fixed.code && !m_editor.hasUnsavedEdits())
            m_editor.showResult(*fixed.code);
        if (m_stopRequested)
            co_return endStopped();
        // Whether the error is gone only the rerun tells: until then the fix is only written.
        const QString next = m_runDevice ? QStringLiteral("Fix applied, re-running app...")
                                         : QStringLiteral("Fix applied: run the app to check it");
        m_reporter.setStatus(next);
        m_reporter.appendTerminal(QStringLiteral("> ") + next + u'\n');
        outcome = co_await rerun();
    } catch (const StoppedByUser &) {
        if (self)
            co_return endStopped();
        co_return OperationOutcome::stopped();
    } catch (const std::exception &error) {
        nextError = errorString(error);
        nextKind = failureKind(error);
    }
    if (self && nextError && nextKind != FailureKind::Code) {
        // The fix itself could not be had (no network, a disk that refuses): asking the model
        // again cannot help.
        co_return endUnsolvable(*nextError, nextKind);
    }
    if (self && nextError) {
        OperationOutcome next = co_await solveAutomatically(*nextError);
        co_return next;
    }
    co_return outcome;
}

QCoro::Task<OperationOutcome> OperationRunner::rerun()
{
    // Solved, but nothing to run it on: the error is not known to be gone.
    if (!m_runDevice)
        co_return OperationOutcome::failed(QStringLiteral("Fix applied without a run to check it"));
    const Operation operation = Operation::run(requireRunDevice(*m_runDevice).operationLabel);
    Action action = [folder = m_projectFolder, deviceId = *m_runDevice, control = m_control] {
        return runOn(folder, deviceId, control);
    };
    OperationOutcome outcome = co_await run(operation, std::move(action), true);
    co_return outcome;
}
