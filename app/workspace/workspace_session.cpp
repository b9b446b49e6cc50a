/*
 * Drives one open project by passing work between the file tree, the editor, the prompt and the
 * operation runner, and re-emits their signals as its own. The session is itself the reporter
 * given to these parts, so their status, terminal and busy reports come back through it. Most
 * operations are packed into an action that the runner executes, and a success returns through
 * afterSuccess to update the editor. The project folder has to be bound first, which open does.
 * Coroutines that touch the session after a wait test a QPointer guard, since it may be destroyed
 * in between.
 */
#include "workspace_session.h"

#include "ai/code_applier.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "projects/project_history.h"
#include "projects/project_store.h"
#include "toolchain/run_device.h"
#include "toolchain/toolchain_service.h"

#include <QCoroTimer>
#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace {

// Gives synchronous work the task type an action must return. The argument is evaluated before the
// task exists, so a failure in that work is raised by the action call itself, not by awaiting the
// task. The empty code tells afterSuccess that there is no text to show.
QCoro::Task<ActionResult> done(QString text)
{
    co_return ActionResult{std::move(text), std::nullopt};
}

// Turns a task that yields only text into an action's result; a failure of the work passes through
// the await to whoever awaits this task.
QCoro::Task<ActionResult> textResult(QCoro::Task<QString> work)
{
    QString text = co_await std::move(work);
    co_return ActionResult{std::move(text), std::nullopt};
}

// An AI change writes files: the terminal gets the files it wrote, and the editor the selected
// file as it is on disk afterwards, or, when it is gone or no text, what it showed before.
QCoro::Task<ActionResult> changeThenRead(QCoro::Task<AppliedChange> change, QString path,
                                         QString fallback)
{
    // The read below has to wait for this, or it would return the file as it was before the
    // change. If the change raises, nothing is read and the failure goes on to the awaiting
    // caller.
    const AppliedChange applied = co_await std::move(change);
    std::optional<QString> text;
    try {
        text = readUtf8FileIfExists(path);
    } catch (const std::exception &) {
    }
    co_return ActionResult{applied.summary(), text.value_or(fallback)};
}

// A file that can be read, and whose bytes are no UTF-8 text.
bool readableButNotUtf8(const QString &path)
{
    try {
        // A missing file or a folder fails isFile and is never read. A failure while reading gives
        // false as well, so open treats it as a real load error and not as a file in another
        // encoding.
        return QFileInfo(path).isFile() && !decodeUtf8(readFileBytes(path));
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

WorkspaceSession::WorkspaceSession(QString projectName, BackendClient *client, QObject *parent)
    : QObject(parent), m_projectName(std::move(projectName)), m_files(*this), m_ai(client),
      m_editor(m_files, *this), m_prompt(UsageService(client)),
      m_runner(
          *this, m_editor, UsageService(client),
          [this](const QString &errorText) {
              // Built when the runner asks for a solve, so the path and fallback text come from
              // the file selected at that moment, not at construction.
              ChangeRequest request;
              request.kind = ChangeRequest::Kind::Solve;
              request.errorText = errorText;
              return changeAction(std::move(request));
          },
          [this](Operation operation, ActionResult result) {
              return afterSuccess(std::move(operation), std::move(result));
          })
{
    connect(&m_editor, &WorkspaceEditor::editModeChanged, this, &WorkspaceSession::editModeChanged);
    connect(&m_editor, &WorkspaceEditor::editorTextReplaced, this,
            &WorkspaceSession::editorTextReplaced);
    connect(&m_editor, &WorkspaceEditor::fileUnavailable, this, &WorkspaceSession::fileUnavailable);
    connect(&m_editor, &WorkspaceEditor::unsavedEditsChanged, this,
            &WorkspaceSession::unsavedEditsChanged);
    connect(&m_editor, &WorkspaceEditor::tabsChanged, this, &WorkspaceSession::tabsChanged);
    connect(&m_prompt, &WorkspacePrompt::creditsChanged, this, &WorkspaceSession::creditsChanged);
    connect(&m_prompt, &WorkspacePrompt::textReplaced, this, &WorkspaceSession::promptTextReplaced);
    connect(&m_prompt, &WorkspacePrompt::backendFilePresentChanged, this,
            &WorkspaceSession::backendFilePresentChanged);
    connect(&m_runner, &OperationRunner::succeeded, this, &WorkspaceSession::operationSucceeded);
    connect(&m_runner, &OperationRunner::noCreditsRequested, this,
            &WorkspaceSession::noCreditsRequested);
    connect(&m_runner, &OperationRunner::solveErrorRequested, this,
            &WorkspaceSession::solveErrorRequested);
    connect(&m_runner, &OperationRunner::liveOutputChanged, this,
            &WorkspaceSession::liveOutputChanged);
}

WorkspaceSession::~WorkspaceSession() = default;

void WorkspaceSession::setStatus(const QString &message)
{
    // The flag changes before the signal, so a slot that reads it on statusChanged sees the kind
    // belonging to this message.
    m_statusIsError = false;
    m_statusMessage = message;
    Q_EMIT statusChanged(m_statusMessage);
}

void WorkspaceSession::setErrorStatus(const QString &message)
{
    // The base version would forward to setStatus, which clears this flag and shows the failure as
    // an ordinary message.
    m_statusIsError = true;
    m_statusMessage = message;
    Q_EMIT statusChanged(m_statusMessage);
}

void WorkspaceSession::setBusy(bool busy)
{
    // Busy is a plain flag, not a counter: after two calls with true, a single false ends it.
    // Repeated values stop here, so the runner and the listeners hear of changes only.
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_runner.busyChanged(busy);
    Q_EMIT busyChanged(m_busy);
}

void WorkspaceSession::bind()
{
    // changeAction and addSupabase work on copies of m_ai, so the project name has to be set
    // before either runs.
    m_ai.setProject(m_projectName);
    m_files.setProjectFolder(ProjectStore::projectPath(m_projectName));
    m_runner.setProjectFolder(projectFolder());
}
QCoro::Task<> WorkspaceSession::open()
{
    QPointer<WorkspaceSession> self(this);
    bind();
    const QString folder = projectFolder();
    // Started now, awaited last: the balance and the backend file do not hold up the code.
    QCoro::Task<> credits = refreshCredits();
    checkBackendFile();
    // The failure is carried out of the handler as text, because the file's bytes decide below
    // whether it counts as a failure at all.
    std::optional<QString> loadFailed;
    try {
        const QString code = co_await CodeApplier::readMainFile(folder);
        if (!self)
            co_return;
        m_editor.showCode(code, QFileInfo(folder + u'/' + m_editor.selectedFile()).isFile());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        loadFailed = errorString(error);
    }
    if (loadFailed) {
        // A main file in another encoding is no failure: it is opened as any file is, and says
        // so in plain words.
        const QString main = folder + u'/' + m_editor.selectedFile();
        if (readableButNotUtf8(main)) {
            m_editor.openSelected();
        } else {
            setErrorStatus(QStringLiteral("Error loading code: ") + *loadFailed);
            appendTerminal(QStringLiteral("\n> Error loading code: ") + *loadFailed + u'\n');
            m_editor.showUnavailable(QStringLiteral("Error loading code: ") + *loadFailed);
        }
    }
    // The tree and the explanation are loaded even when the main file failed, so the rest of the
    // project stays reachable. loadTree reports its own failure, so its result is not needed here.
    m_files.loadTree();
    co_await reloadExplanation();
    // The task is a local of this coroutine, so waiting for it needs no guard. An error it raises
    // would surface only here, after the code, tree and explanation have been handled.
    co_await std::move(credits);
}

std::optional<QString> WorkspaceSession::saveBeforeLeaving()
{
    // Writes through the editor directly instead of through the runner, so the answer is there
    // when the call returns. A returned text means the edits are still unsaved.
    std::optional<QString> failure = m_editor.saveUnsavedEdits();
    if (failure)
        m_editor.reportUnsaved(QStringLiteral("Not left: "), *failure);
    return failure;
}

QCoro::Task<> WorkspaceSession::selectFile(QString relPath)
{
    m_editor.select(relPath);
    co_return;
}

QCoro::Task<> WorkspaceSession::closeTab(QString relPath)
{
    // last() needs a list with at least one entry, so closeTab may return true only while another
    // tab is open.
    if (m_editor.closeTab(relPath))
        m_editor.select(m_editor.openTabs().last());
    co_return;
}

QCoro::Task<> WorkspaceSession::toggleEditMode()
{
    // The mode flips first and the test below reads the new one. Leaving edit mode with pending
    // edits gives false and true, so they are saved; entering it never saves.
    m_editor.setEditMode(!m_editor.editMode());
    if (!m_editor.editMode() && hasUnsavedEdits())
        co_await save();
}

QCoro::Task<OperationOutcome> WorkspaceSession::save()
{
    // A file that could not be opened has no text of its own to write.
    if (!m_editor.openFailure().isEmpty())
        co_return OperationOutcome::notRun();
    // Run at once, before the runner's first wait: the editor is the one it was asked of.
    OperationRunner::Action action = [editor = &m_editor] { return done(editor->writeEdits()); };
    OperationOutcome outcome = co_await m_runner.run(Operation::save(), std::move(action));
    co_return outcome;
}

QCoro::Task<> WorkspaceSession::refresh()
{
    m_files.loadTree();
    // Pending edits are written before openSelected reads the file again, since that would put the
    // disk text over them. If they cannot be written, the editor keeps them and only the tree has
    // been reloaded.
    if (const std::optional<QString> failure = m_editor.saveUnsavedEdits()) {
        m_editor.reportUnsaved(QStringLiteral("Not reloaded: "), *failure);
        co_return;
    }
    m_editor.openSelected();
}

bool WorkspaceSession::reloadTree()
{
    return m_files.loadTree();
}

QCoro::Task<bool> WorkspaceSession::createFile(QString fileName)
{
    // Recorded before the attempt, so a creation that is refused or fails is recorded too.
    m_runner.record(QStringLiteral("Create File"));
    const bool created = m_files.createFile(fileName);
    // The name is relative to "lib/": "a.dart" is created, then selected as "lib/a.dart".
    if (created)
        m_editor.select(QStringLiteral("lib/") + fileName);
    co_return created;
}

QCoro::Task<bool> WorkspaceSession::deleteFile(QString relPath)
{
    m_runner.record(QStringLiteral("Delete File"));
    const bool deleted = m_files.deleteFile(relPath);
    // The editor hears of the deletion only once it succeeded, so after a failed one it goes on
    // treating the file as present.
    if (deleted)
        m_editor.fileDeleted(relPath);
    co_return deleted;
}

void WorkspaceSession::showTerminal()
{
    m_activeTab = SidePane::Terminal;
    Q_EMIT activeTabChanged(m_activeTab);
}

QCoro::Task<> WorkspaceSession::showExplanation()
{
    // The pane switches at once and the text follows when read. Reading on each showing picks up
    // an explanation written since the last load.
    m_activeTab = SidePane::Explanation;
    Q_EMIT activeTabChanged(m_activeTab);
    co_await reloadExplanation();
}

QCoro::Task<> WorkspaceSession::reloadExplanation()
{
    QPointer<WorkspaceSession> self(this);
    const QString folder = projectFolder();
    QString explanation;
    try {
        explanation = co_await CodeApplier::readExplanation(folder);
    } catch (const std::exception &) {
        // A failed read becomes this text, so callers can await the reload without a handler and
        // the status bar stays untouched.
        explanation = QStringLiteral("No explanation found.");
    }
    if (self)
        m_terminal.setExplanation(explanation);
}

// Both arguments are taken by value because they are still read after the explanation has been
// awaited.
QCoro::Task<> WorkspaceSession::afterSuccess(Operation operation, ActionResult result)
{
    QPointer<WorkspaceSession> self(this);
    // Only an update uses up the prompt and rereads the explanation; a solve goes straight on to
    // showing the code.
    if (operation.kind == OperationKind::UpdateApp) {
        m_prompt.clear();
        co_await reloadExplanation();
        if (!self)
            co_return;
    }
    // The result stands for the selected file's text only when that file could be read.
    if (operation.changesCode && result.code)
        m_editor.showResult(*result.code);
    else if (operation.kind == OperationKind::Save)
        m_editor.markSaved();
}

QCoro::Task<OperationOutcome> WorkspaceSession::restoreSnapshot(QString id)
{
    OperationRunner::Action action = [folder = projectFolder(), id] {
        ProjectHistory history(folder);
        // An empty id selects the latest snapshot. The restore runs inside the action, so nothing
        // on disk changes until the runner calls it.
        const HistorySnapshot restored = id.isEmpty() ? history.restoreLast() : history.restore(id);
        return done(QStringLiteral("Restored the files as they were before ") + restored.label +
                    QStringLiteral(" (") + ProjectHistory::timeText(restored.time) + u')');
    };
    OperationOutcome outcome = co_await m_runner.run(Operation::restore(), std::move(action));
    co_return outcome;
}

QCoro::Task<OperationOutcome> WorkspaceSession::runApp(QString deviceId)
{
    // The device is looked up before the runner is touched, so an id the lookup rejects leaves the
    // runner's device as it was.
    const Operation operation = Operation::run(requireRunDevice(deviceId).operationLabel);
    m_runner.setRunDevice(deviceId);
    // The action owns copies of the folder, device id and control and does not reach back into the
    // session. The folder is checked when the action runs, not when it is built.
    OperationRunner::Action action = [folder = projectFolder(), deviceId,
                                      control = m_runner.control()] {
        return textResult(ToolchainService(ProjectFolder::check(folder, control)).runApp(deviceId));
    };
    OperationOutcome outcome = co_await m_runner.run(operation, std::move(action));
    co_return outcome;
}

QCoro::Task<OperationOutcome> WorkspaceSession::build(QString target)
{
    OperationRunner::Action action = [folder = projectFolder(), target,
                                      control = m_runner.control()] {
        return textResult(ToolchainService(ProjectFolder::check(folder, control)).build(target));
    };
    OperationOutcome outcome = co_await m_runner.run(Operation::build(), std::move(action));
    co_return outcome;
}

OperationRunner::Action WorkspaceSession::changeAction(ChangeRequest request)
{
    // Path and shown text are fixed when the action is built, so selecting another file while the
    // AI works does not change which file is read back.
    const QString path = projectFolder() + u'/' + m_editor.selectedFile();
    const QString fallback = m_editor.shownCode();
    // The control is set on a copy that belongs to this one action.
    AiCodeService ai = m_ai;
    ai.setControl(m_runner.control());
    return [ai, request = std::move(request), path, fallback]() mutable {
        return changeThenRead(ai.change(request), path, fallback);
    };
}

QCoro::Task<OperationOutcome> WorkspaceSession::updateApp()
{
    // Tested before the prompt, so a blank one cannot replace the status of the operation that is
    // running.
    if (m_busy)
        co_return OperationOutcome::notRun();
    // A blank prompt would cost a credit for the model to guess what to change.
    if (trim(m_prompt.text()).isEmpty()) {
        const QString reason = QStringLiteral("Describe the change first");
        setErrorStatus(reason);
        appendTerminal(QStringLiteral("\n> ") + reason + u'\n');
        co_return OperationOutcome::failed(reason, FailureKind::Input);
    }
    QPointer<WorkspaceSession> self(this);
    ChangeRequest request;
    request.kind = ChangeRequest::Kind::Update;
    // Trimming serves only the blank test above; the request carries the prompt exactly as typed.
    request.description = m_prompt.text();
    OperationOutcome outcome =
        co_await m_runner.run(Operation::updateApp(), changeAction(std::move(request)));
    // Whatever the end, the balance is read again: a backend gives the credit of a failed or
    // stopped call back, the latter once it notices the closed connection (a few tenths of a
    // second).
    if (self && outcome.status == OperationOutcome::Status::Stopped)
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    // Tested again because the session may have gone during the half-second wait, which only a
    // stopped operation goes through.
    if (self) {
        try {
            co_await m_prompt.refreshCredits();
        } catch (const std::exception &) {
            // The balance stays as shown; the outcome is what the caller needs.
        }
    }
    co_return outcome;
}

QCoro::Task<OperationOutcome> WorkspaceSession::solveError(QString errorText)
{
    // Goes through changeAction like the runner's own solve callback, so both send the same kind
    // of request. The prompt is neither read nor cleared.
    ChangeRequest request;
    request.kind = ChangeRequest::Kind::Solve;
    request.errorText = std::move(errorText);
    OperationOutcome outcome =
        co_await m_runner.run(Operation::solveError(), changeAction(std::move(request)));
    co_return outcome;
}

QCoro::Task<OperationOutcome> WorkspaceSession::runTool(QString label, ToolAction tool)
{
    // The label only names the operation; the work is whatever the tool does with the checked
    // folder, and its text becomes the result.
    OperationRunner::Action action = [folder = projectFolder(), tool,
                                      control = m_runner.control()] {
        return textResult(tool(ProjectFolder::check(folder, control)));
    };
    OperationOutcome outcome = co_await m_runner.run(Operation::tool(label), std::move(action));
    co_return outcome;
}

QCoro::Task<OperationOutcome> WorkspaceSession::addSupabase(QString url, QString anonKey)
{
    QPointer<WorkspaceSession> self(this);
    // This operation does by hand what the others leave to the runner's run. Once busy is set
    // here, a session that still exists has to leave through endStopped or finish.
    setBusy(true);
    m_runner.noteRunning(OperationKind::AddSupabase);
    setStatus(QStringLiteral("Adding Supabase..."));
    appendTerminal(QStringLiteral("\n> Adding Supabase...\n"));
    m_runner.record(Operation::addSupabase().label);
    AiCodeService ai = m_ai;
    ai.setControl(m_runner.control());
    std::optional<QString> failure;
    bool stopped = false;
    try {
        // Spaces around pasted values are dropped: " abc " is passed on as "abc".
        QCoro::Task<GeneratedCode> task = ai.addBackend(trim(url), trim(anonKey));
        co_await std::move(task);
    } catch (const StoppedByUser &) {
        // Handlers are tried in order, so this one stands before the general one, which could
        // otherwise take a stop for a failure. Both only note the outcome, as reporting has to
        // wait for the guard below.
        stopped = true;
    } catch (const std::exception &error) {
        failure = errorString(error);
    }
    if (!self)
        co_return OperationOutcome::notRun();
    if (stopped)
        co_return m_runner.endStopped();
    if (failure) {
        setErrorStatus(QStringLiteral("Error adding Supabase"));
        appendTerminal(QStringLiteral("> Error: ") + *failure + u'\n');
    } else {
        setStatus(QStringLiteral("Successfully added Supabase"));
        appendTerminal(QStringLiteral("> Successfully added Supabase\n"));
        // Looked for only after a success, when the helper file may have appeared; the signal
        // follows only if its presence changed.
        checkBackendFile();
    }
    // Comes after the outcome has been reported, and is shared by success and failure; a stop has
    // already left through endStopped.
    m_runner.finish();
    if (failure)
        co_return OperationOutcome::failed(*failure);
    co_return OperationOutcome::success(QStringLiteral("Successfully added Supabase"));
}
