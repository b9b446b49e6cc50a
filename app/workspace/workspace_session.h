#pragma once

#include "live_output.h"
#include "terminal_log.h"
#include "workspace_editor.h"
#include "workspace_files.h"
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

// One open project in the workspace: its status, busy flag, editor and tab state, terminal, and
// the operation wrapper with its automatic error solving loop. The screen is a view of one
// session; the CLI drives one too. Everything reports through signals, never through widgets.
//
// The session may be destroyed while one of its operations still runs (the screen was left);
// the operation then finishes without touching it.
class WorkspaceSession : public QObject, private WorkspaceReporter
{
    Q_OBJECT
public:
    // An operation's work: yields the result text appended to the terminal. Called once, from a
    // plain (non-coroutine) function so that nothing the task needs lives in a closure.
    using Action = std::function<QCoro::Task<QString>()>;
    // A project tool, given the project folder checked when the operation starts.
    using ToolAction = std::function<QCoro::Task<QString>(ProjectFolder)>;

    enum class SidePane { Terminal, Explanation };

    static constexpr int maxAttempts = 4;

    explicit WorkspaceSession(QString projectName, BackendClient *client = nullptr,
                              QObject *parent = nullptr);
    ~WorkspaceSession() override;

    const QString &projectName() const { return m_projectName; }
    const QString &projectFolder() const { return m_files.projectFolder(); }
    const QString &statusMessage() const { return m_statusMessage; }
    bool busy() const { return m_busy; }
    bool editMode() const { return m_editor.editMode(); }
    const QString &shownCode() const { return m_editor.shownCode(); }
    const QString &editorText() const { return m_editor.editorText(); }
    bool hasUnsavedEdits() const { return m_editor.hasUnsavedEdits(); }
    const QString &selectedFile() const { return m_editor.selectedFile(); }
    const QString &openFailure() const { return m_editor.openFailure(); }
    const QStringList &openTabs() const { return m_editor.openTabs(); }
    SidePane activeTab() const { return m_activeTab; }
    int attemptCount() const { return m_attemptCount; }
    const std::optional<QString> &runDevice() const { return m_runDevice; }
    qint64 credits() const { return m_credits; }
    const QString &promptText() const { return m_promptText; }
    bool backendFilePresent() const { return m_backendFilePresent; }
    TerminalLog &terminal() { return m_terminal; }
    // The running child's last lines and time, while an operation runs one.
    const LiveOutput &liveOutput() const { return m_liveOutput; }
    WorkspaceFiles &files() { return m_files; }

    // Off (the CLI without --auto-solve), a failed operation raises its failure instead of
    // starting the repair loop.
    void setAutoSolve(bool on) { m_autoSolve = on; }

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
    QCoro::Task<> save();
    // Before the user leaves the workspace: unsaved edits are written; the reason when that
    // failed (reported too), so that the user can stay with the text.
    std::optional<QString> saveBeforeLeaving();
    // The toolbar's "Refresh": the tree and the selected file again from disk.
    QCoro::Task<> refresh();
    void reloadTree();
    QCoro::Task<> createFile(QString fileName);
    QCoro::Task<> deleteFile(QString relPath);
    // Puts the project's files back as they were in a snapshot of its history (an id or its
    // start; empty: the newest, undoing the last operation), through the operation wrapper as
    // "Restore"; then the tree and the selected file again from disk. A failure is never sent to
    // the model: it is shown, or raised when automatic solving is off.
    QCoro::Task<> restoreSnapshot(QString id);

    // The side pane.
    void showTerminal();
    QCoro::Task<> showExplanation();
    void clearTerminal() { m_terminal.clear(); }
    QCoro::Task<> reloadExplanation();

    // The operation wrapper: nothing while busy unless forced; the running line, the result or
    // the failure's way (the no-credits dialog, or automatic solving).
    QCoro::Task<> runOperation(Action action, QString label, bool force = false);
    // "Stop": ends the running child with everything it started, and the operation chain with
    // it: no automatic solving follows. Nothing when not busy.
    void stop();
    // A run button of "Select Platform": sets the device even when busy.
    QCoro::Task<> runApp(QString deviceId);
    QCoro::Task<> build(QString target);
    // "Update With AI" with the prompt as typed; refreshes the credits after a success.
    QCoro::Task<> updateApp();
    // "Solve" of the "Solve Error" dialog.
    QCoro::Task<> solveError(QString errorText);
    QCoro::Task<> runTool(QString label, ToolAction tool);
    // Not through the wrapper: never solved automatically, costs no credit.
    QCoro::Task<> addSupabase(QString url, QString anonKey);
    QCoro::Task<> refreshCredits();
    void checkBackendFile();

    void setPromptText(const QString &text) { m_promptText = text; }
    // 200 for one line, 20 more for each further line, at most 400.
    static int promptHeightFor(const QString &text);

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
    void operationSucceeded(const QString &label, const QString &result);
    void noCreditsRequested();
    void solveErrorRequested(const QString &errorText);
    // A child started (the output starts afresh) or wrote more.
    void liveOutputChanged();

private:
    void setStatus(const QString &message) override;
    void appendTerminal(const QString &text) override { m_terminal.append(text); }
    void setBusy(bool busy) override;

    // The end of an operation: the editor and tree follow what it wrote, then busy is cleared.
    void finishOperation();
    // Status "Stopped", the terminal line, the end of the chain.
    void endStopped();
    // A snapshot of the files before an operation that writes into the project; a failure of
    // the history is shown in the terminal and the operation goes on.
    void recordHistory(const QString &label);
    QCoro::Task<> solveAutomatically(QString errorText);
    QCoro::Task<> rerun();
    // Writes the edit field's text to the selected file; the session outlives the call.
    Action saveAction();
    // Runs the app on a device of runDevices() in the project folder.
    Action runAction(const QString &deviceId) const;
    // After an AI change: the selected file as it is on disk, else the code shown before.
    Action changeThenShow(QCoro::Task<GeneratedCode> (AiCodeService::*operation)(QString),
                          QString argument);

    QString m_projectName;
    QString m_statusMessage = QStringLiteral("Ready to update your app");
    bool m_busy = false;
    SidePane m_activeTab = SidePane::Explanation;
    int m_attemptCount = 0;
    std::optional<QString> m_runDevice;
    qint64 m_credits = 0;
    QString m_promptText;
    bool m_backendFilePresent = false;
    bool m_autoSolve = true;
    bool m_stopRequested = false;

    TerminalLog m_terminal;
    LiveOutput m_liveOutput;
    WorkspaceFiles m_files;
    AiCodeService m_ai;
    UsageService m_usage;
    WorkspaceEditor m_editor;
};
