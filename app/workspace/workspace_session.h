#pragma once

#include "live_output.h"
#include "operation_outcome.h"
#include "operation_runner.h"
#include "terminal_log.h"
#include "workspace_editor.h"
#include "workspace_files.h"
#include "workspace_prompt.h"
#include "workspace_reporter.h"

#include "ai/ai_code_service.h"
#include "backend/usage_service.h"
#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class BackendClient;

// One open project in the workspace: its status and busy flag, its editor (WorkspaceEditor), its
// operations (OperationRunner, with the automatic error solving loop), its AI panel
// (WorkspacePrompt) and its terminal. The screen is a view of one session; the CLI drives one
// too. Everything reports through signals, never through widgets; every operation returns its
// OperationOutcome.
//
// The session may be destroyed while one of its operations still runs (the screen was left);
// the operation then finishes without touching it.
class WorkspaceSession : public QObject, private WorkspaceReporter
{
    Q_OBJECT
public:
    // A project tool, given the project folder checked when the operation starts; yields the
    // result text appended to the terminal.
    using ToolAction = std::function<QCoro::Task<QString>(ProjectFolder)>;

    enum class SidePane { Terminal, Explanation };

    static constexpr int maxAttempts = OperationRunner::maxAttempts;

    explicit WorkspaceSession(QString projectName, BackendClient *client = nullptr,
                              QObject *parent = nullptr);
    ~WorkspaceSession() override;

    const QString &projectName() const { return m_projectName; }
    const QString &projectFolder() const { return m_files.projectFolder(); }
    const QString &statusMessage() const { return m_statusMessage; }
    // The status tells of a failure: set where the failure is raised, never read from its text.
    bool statusIsError() const { return m_statusIsError; }
    bool busy() const override { return m_busy; }
    // What holds the workspace busy, when known (the window asks before it stops it).
    const std::optional<OperationKind> &runningOperation() const { return m_runner.running(); }
    bool editMode() const { return m_editor.editMode(); }
    const QString &shownCode() const { return m_editor.shownCode(); }
    const QString &editorText() const { return m_editor.editorText(); }
    bool hasUnsavedEdits() const { return m_editor.hasUnsavedEdits(); }
    const QString &selectedFile() const { return m_editor.selectedFile(); }
    const QString &openFailure() const { return m_editor.openFailure(); }
    const QStringList &openTabs() const { return m_editor.openTabs(); }
    SidePane activeTab() const { return m_activeTab; }
    int attemptCount() const { return m_runner.attemptCount(); }
    const std::optional<QString> &runDevice() const { return m_runner.runDevice(); }
    qint64 credits() const { return m_prompt.credits(); }
    const QString &promptText() const { return m_prompt.text(); }
    bool backendFilePresent() const { return m_prompt.backendFilePresent(); }
    TerminalLog &terminal() { return m_terminal; }
    // The running child's last lines and time, while an operation runs one.
    const LiveOutput &liveOutput() const { return m_runner.liveOutput(); }
    WorkspaceFiles &files() { return m_files; }

    // Off (the CLI without --auto-solve), a failed operation returns its failure as it is,
    // neither shown nor solved.
    void setAutoSolve(bool on) { m_runner.setAutoSolve(on); }

    // Binds the services to the project; raises for a name that is not a project folder name.
    void bind();
    // The opening steps in their order: bind, the main file into the editor, the tree, the
    // explanation; the credits and the backend file check alongside. Completes when all have.
    QCoro::Task<> open();

    // Files and tabs. Unsaved edits are saved before the edit field's text is replaced.
    QCoro::Task<> selectFile(QString relPath);
    QCoro::Task<> closeTab(QString relPath);
    void setEditorText(const QString &text) { m_editor.setEditorText(text); }
    // Leaving edit mode saves a change; entering it does nothing else.
    QCoro::Task<> toggleEditMode();
    QCoro::Task<OperationOutcome> save();
    // Before the user leaves the workspace: unsaved edits are written; the reason when that
    // failed (reported too), so that the user can stay with the text.
    std::optional<QString> saveBeforeLeaving();
    // The toolbar's "Refresh": the tree and the selected file again from disk.
    QCoro::Task<> refresh();
    // False when the tree could not be read (reported).
    bool reloadTree();
    // True when the file was created or deleted (a failure is reported).
    QCoro::Task<bool> createFile(QString fileName);
    QCoro::Task<bool> deleteFile(QString relPath);
    // Puts the project's files back as they were in a snapshot of its history (an id or its
    // start; empty: the newest, undoing the last operation), through the operation wrapper as
    // "Restore"; then the tree and the selected file again from disk. A failure is never sent to
    // the model.
    QCoro::Task<OperationOutcome> restoreSnapshot(QString id);

    // The side pane.
    void showTerminal();
    QCoro::Task<> showExplanation();
    void clearTerminal() { m_terminal.clear(); }
    QCoro::Task<> reloadExplanation();

    // "Stop": ends the running child with everything it started, and the operation chain with
    // it: no automatic solving follows. Nothing when not busy.
    void stop() { m_runner.stop(); }
    // The stop token of this workspace's operations, for the window's registry.
    const OperationControlPointer &control() const { return m_runner.control(); }
    // A run button of "Select Platform": sets the device even when busy.
    QCoro::Task<OperationOutcome> runApp(QString deviceId);
    QCoro::Task<OperationOutcome> build(QString target);
    // "Update With AI" with the prompt as typed; reads the credits again afterwards, however it
    // ended (a stopped or failed call is given back by the backend).
    QCoro::Task<OperationOutcome> updateApp();
    // "Solve" of the "Solve Error" dialog.
    QCoro::Task<OperationOutcome> solveError(QString errorText);
    QCoro::Task<OperationOutcome> runTool(QString label, ToolAction tool);
    // Its own texts, never solved automatically, costs no credit.
    QCoro::Task<OperationOutcome> addSupabase(QString url, QString anonKey);
    QCoro::Task<> refreshCredits() { return m_prompt.refreshCredits(); }
    void checkBackendFile() { m_prompt.checkBackendFile(projectFolder()); }

    void setPromptText(const QString &text) { m_prompt.setText(text); }

Q_SIGNALS:
    void statusChanged(const QString &message);
    void busyChanged(bool busy);
    void editModeChanged(bool editMode);
    // The session replaced the edit field's text (shownCode is the same text).
    void editorTextReplaced(const QString &text);
    // The selected file could not be opened: the editor shows why instead of any text.
    void fileUnavailable(const QString &reason);
    // The edit field started or stopped holding text that was never saved.
    void unsavedEditsChanged(bool unsaved);
    // selectedFile or openTabs changed.
    void tabsChanged();
    void activeTabChanged(WorkspaceSession::SidePane pane);
    void creditsChanged(qint64 credits);
    // The session emptied or set the prompt.
    void promptTextReplaced(const QString &text);
    void backendFilePresentChanged(bool present);
    // An operation ended in "Success" with this result text (appended to the terminal too).
    void operationSucceeded(const Operation &operation, const QString &result);
    void noCreditsRequested();
    void solveErrorRequested(const QString &errorText);
    // A child started (the output starts afresh) or wrote more.
    void liveOutputChanged();

private:
    void setStatus(const QString &message) override;
    void setErrorStatus(const QString &message) override;
    void appendTerminal(const QString &text) override { m_terminal.append(text); }
    void setBusy(bool busy) override;

    // An AI change as an action: its summary for the terminal, and the selected file as it is
    // on disk afterwards, else the code shown before.
    OperationRunner::Action changeAction(ChangeRequest request);
    // The workspace's part of a success, before "Success" is shown.
    QCoro::Task<> afterSuccess(Operation operation, ActionResult result);

    QString m_projectName;
    QString m_statusMessage = QStringLiteral("Ready to update your app");
    bool m_statusIsError = false;
    bool m_busy = false;
    SidePane m_activeTab = SidePane::Explanation;

    TerminalLog m_terminal;
    WorkspaceFiles m_files;
    AiCodeService m_ai;
    WorkspaceEditor m_editor;
    WorkspacePrompt m_prompt;
    OperationRunner m_runner;
};
