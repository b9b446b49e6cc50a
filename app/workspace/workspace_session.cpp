#include "workspace_session.h"

#include "ai/code_applier.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "projects/project_history.h"
#include "projects/project_store.h"
#include "toolchain/run_device.h"
#include "toolchain/running_children.h"
#include "toolchain/toolchain_service.h"

#include <QFileInfo>
#include <QPointer>

#include <exception>

namespace {

const QString saveLabel = QStringLiteral("Save");
const QString updateLabel = QStringLiteral("Update App");
const QString solveLabel = QStringLiteral("Solve Error");
const QString buildLabel = QStringLiteral("Build");
const QString restoreLabel = QStringLiteral("Restore");
const QString successStatus = QStringLiteral("Success");

QCoro::Task<QString> ready(QString text)
{
    co_return text;
}

// An AI change writes files but yields no code to show: the selected file as it is on disk
// afterwards is what the editor shows, or, when it is gone or no text, what it showed before.
QCoro::Task<QString> changeThenRead(QCoro::Task<GeneratedCode> change, QString path,
                                    QString fallback)
{
    co_await std::move(change);
    std::optional<QString> text;
    try {
        text = readUtf8FileIfExists(path);
    } catch (const std::exception &) {
    }
    co_return text.value_or(fallback);
}

} // namespace

WorkspaceSession::WorkspaceSession(QString projectName, BackendClient *client, QObject *parent)
    : QObject(parent), m_projectName(std::move(projectName)), m_files(*this), m_ai(client),
      m_usage(client), m_editor(m_files, *this)
{
    connect(&m_editor, &WorkspaceEditor::editModeChanged, this, &WorkspaceSession::editModeChanged);
    connect(&m_editor, &WorkspaceEditor::editorTextReplaced, this,
            &WorkspaceSession::editorTextReplaced);
    connect(&m_editor, &WorkspaceEditor::fileUnavailable, this, &WorkspaceSession::fileUnavailable);
    connect(&m_editor, &WorkspaceEditor::unsavedEditsChanged, this,
            &WorkspaceSession::unsavedEditsChanged);
    connect(&m_editor, &WorkspaceEditor::tabsChanged, this, &WorkspaceSession::tabsChanged);
    RunningChildren &children = RunningChildren::instance();
    connect(&children, &RunningChildren::childStarted, this, [this] {
        if (!m_busy)
            return;
        m_liveOutput.start();
        Q_EMIT liveOutputChanged();
    });
    connect(&children, &RunningChildren::outputArrived, this, [this](const QByteArray &bytes) {
        if (!m_busy || !m_liveOutput.started())
            return;
        m_liveOutput.append(bytes);
        Q_EMIT liveOutputChanged();
    });
}

WorkspaceSession::~WorkspaceSession() = default;

void WorkspaceSession::setStatus(const QString &message)
{
    m_statusMessage = message;
    Q_EMIT statusChanged(m_statusMessage);
}

void WorkspaceSession::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    // A stop belongs to the chain it was pressed in.
    m_stopRequested = false;
    RunningChildren::instance().allowStarts();
    if (!busy)
        m_liveOutput = LiveOutput();
    Q_EMIT busyChanged(m_busy);
}

void WorkspaceSession::bind()
{
    m_ai.setProject(m_projectName);
    m_files.setProjectFolder(ProjectStore::projectPath(m_projectName));
}

QCoro::Task<> WorkspaceSession::open()
{
    QPointer<WorkspaceSession> self(this);
    bind();
    const QString folder = projectFolder();
    // Started now, awaited last: the balance and the backend file do not hold up the code.
    QCoro::Task<> credits = refreshCredits();
    checkBackendFile();
    try {
        const QString code = co_await CodeApplier::readMainFile(folder);
        if (!self)
            co_return;
        m_editor.showCode(code, QFileInfo(folder + u'/' + m_editor.selectedFile()).isFile());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        const QString failure = errorString(error);
        setStatus(QStringLiteral("Error loading code: ") + failure);
        appendTerminal(QStringLiteral("\n> Error loading code: ") + failure + u'\n');
        m_editor.showUnavailable(QStringLiteral("Error loading code: ") + failure);
    }
    m_files.loadTree();
    co_await reloadExplanation();
    co_await std::move(credits);
}

std::optional<QString> WorkspaceSession::saveBeforeLeaving()
{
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
    if (m_editor.closeTab(relPath))
        m_editor.select(m_editor.openTabs().last());
    co_return;
}

QCoro::Task<> WorkspaceSession::toggleEditMode()
{
    m_editor.setEditMode(!m_editor.editMode());
    if (!m_editor.editMode() && hasUnsavedEdits())
        co_await save();
}

WorkspaceSession::Action WorkspaceSession::saveAction()
{
    WorkspaceFiles *files = &m_files;
    return [files, relPath = m_editor.selectedFile(), text = m_editor.editorText(),
            mustExist = m_editor.fileOnDisk()] {
        return ready(files->saveFile(relPath, text, mustExist));
    };
}

QCoro::Task<> WorkspaceSession::save()
{
    // A file that could not be opened has no text of its own to write.
    if (!m_editor.openFailure().isEmpty())
        co_return;
    Action action = saveAction();
    co_await runOperation(std::move(action), saveLabel);
}

QCoro::Task<> WorkspaceSession::refresh()
{
    m_files.loadTree();
    if (const std::optional<QString> failure = m_editor.saveUnsavedEdits()) {
        m_editor.reportUnsaved(QStringLiteral("Not reloaded: "), *failure);
        co_return;
    }
    m_editor.openSelected();
}

void WorkspaceSession::reloadTree()
{
    m_files.loadTree();
}

QCoro::Task<> WorkspaceSession::createFile(QString fileName)
{
    recordHistory(QStringLiteral("Create File"));
    if (m_files.createFile(fileName))
        m_editor.select(QStringLiteral("lib/") + fileName);
    co_return;
}

QCoro::Task<> WorkspaceSession::deleteFile(QString relPath)
{
    recordHistory(QStringLiteral("Delete File"));
    if (!m_files.deleteFile(relPath))
        co_return;
    m_editor.fileDeleted(relPath);
}

void WorkspaceSession::showTerminal()
{
    m_activeTab = SidePane::Terminal;
    Q_EMIT activeTabChanged(m_activeTab);
}

QCoro::Task<> WorkspaceSession::showExplanation()
{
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
        explanation = QStringLiteral("No explanation found.");
    }
    if (self)
        m_terminal.setExplanation(explanation);
}

QCoro::Task<> WorkspaceSession::runOperation(Action action, QString label, bool force)
{
    if (m_busy && !force)
        co_return;
    QPointer<WorkspaceSession> self(this);
    if (label != saveLabel) {
        // The operation works on the files, so what the user typed goes there first. A failed
        // write is the user's disk, not the app's code: shown, and the operation not run.
        if (const std::optional<QString> failure = m_editor.saveUnsavedEdits()) {
            m_editor.reportUnsaved(QStringLiteral("Not run: "), *failure);
            if (!m_autoSolve)
                throw Failure(m_statusMessage);
            co_return;
        }
    }
    setBusy(true);
    setStatus(QStringLiteral("Processing..."));
    appendTerminal(QStringLiteral("\n> Running ") + label + QStringLiteral("...\n"));
    recordHistory(label);

    QString result;
    std::exception_ptr failure;
    bool noCredits = false;
    bool stopped = false;
    try {
        QCoro::Task<QString> task = action();
        result = co_await std::move(task);
    } catch (const InsufficientCreditsFailure &) {
        noCredits = true;
    } catch (const StoppedByUser &) {
        stopped = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (stopped || (failure && m_stopRequested)) {
        endStopped();
        co_return;
    }

    if (noCredits) {
        finishOperation();
        Q_EMIT noCreditsRequested();
        co_return;
    }
    if (failure) {
        if (!m_autoSolve) {
            finishOperation();
            std::rethrow_exception(failure);
        }
        QString failureText;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &error) {
            failureText = errorString(error);
        }
        if (label == restoreLabel || label == saveLabel) {
            // Not an error of the app's code (the history, the user's disk): shown, never sent
            // to the model.
            setStatus(failureText);
            appendTerminal(QStringLiteral("> Error: ") + failureText + u'\n');
            finishOperation();
            co_return;
        }
        try {
            co_await solveAutomatically(failureText);
        } catch (...) {
            if (self)
                finishOperation();
            throw;
        }
        if (self)
            finishOperation();
        co_return;
    }

    if (label == buildLabel) {
        UsageService usage = m_usage;
        try {
            co_await usage.incrementAnalytics(QStringLiteral("appBuild"));
        } catch (const std::exception &) {
        }
        if (!self)
            co_return;
    }
    if (label == updateLabel) {
        m_promptText.clear();
        Q_EMIT promptTextReplaced(m_promptText);
        co_await reloadExplanation();
        if (!self)
            co_return;
    }
    // The result stands for the selected file's text only when that file could be read.
    if (label == updateLabel || label == solveLabel)
        m_editor.showResult(result);
    else if (label == saveLabel)
        m_editor.markSaved();
    setStatus(successStatus);
    appendTerminal(result + u'\n');
    m_attemptCount = 0;
    finishOperation();
    Q_EMIT operationSucceeded(label, result);
}

void WorkspaceSession::stop()
{
    if (!m_busy)
        return;
    m_stopRequested = true;
    RunningChildren::instance().stopAll();
}

void WorkspaceSession::finishOperation()
{
    // A rerun inside the repair loop already finished the chain: the disk is read once.
    if (!m_busy)
        return;
    m_editor.followDisk();
    setBusy(false);
}

void WorkspaceSession::endStopped()
{
    setStatus(QStringLiteral("Stopped"));
    appendTerminal(QStringLiteral("\n> Stopped by user\n"));
    m_attemptCount = 0;
    finishOperation();
}

void WorkspaceSession::recordHistory(const QString &label)
{
    // Runs and builds write only output the history never records; a restore records itself.
    if (label == buildLabel || label == restoreLabel)
        return;
    for (const RunDevice &device : runDevices())
        if (label == device.operationLabel)
            return;
    try {
        ProjectHistory(projectFolder()).record(label);
    } catch (const std::exception &error) {
        appendTerminal(QStringLiteral("\n> History: ") + errorString(error) + u'\n');
    }
}

QCoro::Task<> WorkspaceSession::restoreSnapshot(QString id)
{
    const QString folder = projectFolder();
    Action action = [folder, id] {
        ProjectHistory history(folder);
        const HistorySnapshot restored = id.isEmpty() ? history.restoreLast() : history.restore(id);
        return ready(QStringLiteral("Restored the files as they were before ") + restored.label +
                     QStringLiteral(" (") + ProjectHistory::timeText(restored.time) + u')');
    };
    co_await runOperation(std::move(action), restoreLabel);
}

QCoro::Task<> WorkspaceSession::solveAutomatically(QString errorText)
{
    QPointer<WorkspaceSession> self(this);
    if (m_stopRequested) {
        endStopped();
        co_return;
    }
    const int attempt = ++m_attemptCount;
    if (attempt > maxAttempts) {
        setStatus(QStringLiteral("Error"));
        appendTerminal(QStringLiteral("\n> Error:\n") + errorText + u'\n');
        m_attemptCount = 0;
        Q_EMIT solveErrorRequested(errorText);
        co_return;
    }
    const QString progress = QStringLiteral("Solving error... (Attempt ") +
                             QString::number(attempt) + u'/' + QString::number(maxAttempts) + u')';
    setStatus(progress);
    appendTerminal(QStringLiteral("\n> ") + progress + u'\n');

    std::optional<QString> nextError;
    try {
        const Action solve = changeThenShow(&AiCodeService::solveError, errorText);
        QCoro::Task<QString> fix = solve();
        const QString code = co_await std::move(fix);
        if (!self)
            co_return;
        // A failed save left edits in the field; they stay. A file that could not be read has
        // no text for the fix to replace.
        if (!hasUnsavedEdits())
            m_editor.showResult(code);
        if (m_stopRequested) {
            endStopped();
            co_return;
        }
        setStatus(QStringLiteral("Error solved, re-running app..."));
        appendTerminal(QStringLiteral("> Error solved, re-running app...\n"));
        co_await rerun();
    } catch (const std::exception &error) {
        nextError = errorString(error);
    }
    if (self && nextError)
        co_await solveAutomatically(*nextError);
}

QCoro::Task<> WorkspaceSession::rerun()
{
    if (!m_runDevice)
        co_return;
    const QString label = requireRunDevice(*m_runDevice).operationLabel;
    Action action = runAction(*m_runDevice);
    co_await runOperation(std::move(action), label, true);
}

WorkspaceSession::Action WorkspaceSession::runAction(const QString &deviceId) const
{
    return [folder = projectFolder(), deviceId] {
        return ToolchainService(ProjectFolder::check(folder)).runApp(deviceId);
    };
}

QCoro::Task<> WorkspaceSession::runApp(QString deviceId)
{
    const QString label = requireRunDevice(deviceId).operationLabel;
    m_runDevice = deviceId;
    Action action = runAction(deviceId);
    co_await runOperation(std::move(action), label);
}

QCoro::Task<> WorkspaceSession::build(QString target)
{
    const QString folder = projectFolder();
    Action action = [folder, target] {
        return ToolchainService(ProjectFolder::check(folder)).build(target);
    };
    co_await runOperation(std::move(action), buildLabel);
}

WorkspaceSession::Action
WorkspaceSession::changeThenShow(QCoro::Task<GeneratedCode> (AiCodeService::*operation)(QString),
                                 QString argument)
{
    const QString path = projectFolder() + u'/' + m_editor.selectedFile();
    const QString fallback = m_editor.shownCode();
    return [ai = m_ai, operation, argument, path, fallback]() mutable {
        return changeThenRead((ai.*operation)(argument), path, fallback);
    };
}

QCoro::Task<> WorkspaceSession::updateApp()
{
    if (m_busy)
        co_return;
    QPointer<WorkspaceSession> self(this);
    Action action = changeThenShow(&AiCodeService::updateApp, m_promptText);
    co_await runOperation(std::move(action), updateLabel);
    if (self && m_statusMessage == successStatus)
        co_await refreshCredits();
}

QCoro::Task<> WorkspaceSession::solveError(QString errorText)
{
    Action action = changeThenShow(&AiCodeService::solveError, errorText);
    co_await runOperation(std::move(action), solveLabel);
}

QCoro::Task<> WorkspaceSession::runTool(QString label, ToolAction tool)
{
    const QString folder = projectFolder();
    Action action = [folder, tool] { return tool(ProjectFolder::check(folder)); };
    co_await runOperation(std::move(action), label);
}

QCoro::Task<> WorkspaceSession::addSupabase(QString url, QString anonKey)
{
    QPointer<WorkspaceSession> self(this);
    setBusy(true);
    setStatus(QStringLiteral("Adding Supabase..."));
    appendTerminal(QStringLiteral("\n> Adding Supabase...\n"));
    AiCodeService ai = m_ai;
    std::optional<QString> failure;
    bool stopped = false;
    try {
        QCoro::Task<GeneratedCode> task = ai.addBackend(trim(url), trim(anonKey));
        co_await std::move(task);
    } catch (const StoppedByUser &) {
        stopped = true;
    } catch (const std::exception &error) {
        failure = errorString(error);
    }
    if (!self)
        co_return;
    if (stopped) {
        endStopped();
        co_return;
    }
    if (failure) {
        setStatus(QStringLiteral("Error adding Supabase"));
        appendTerminal(QStringLiteral("> Error: ") + *failure + u'\n');
    } else {
        setStatus(QStringLiteral("Successfully added Supabase"));
        appendTerminal(QStringLiteral("> Successfully added Supabase\n"));
        checkBackendFile();
    }
    finishOperation();
}

QCoro::Task<> WorkspaceSession::refreshCredits()
{
    QPointer<WorkspaceSession> self(this);
    UsageService usage = m_usage;
    const qint64 credits = co_await usage.creditsLeft();
    if (!self)
        co_return;
    m_credits = credits;
    Q_EMIT creditsChanged(m_credits);
}

void WorkspaceSession::checkBackendFile()
{
    const bool present =
        QFileInfo(projectFolder() + QStringLiteral("/lib/_SupabaseHelper.dart")).isFile();
    if (present == m_backendFilePresent)
        return;
    m_backendFilePresent = present;
    Q_EMIT backendFilePresentChanged(present);
}

int WorkspaceSession::promptHeightFor(const QString &text)
{
    const qsizetype lines = text.count(u'\n') + 1;
    return int(std::clamp<qsizetype>((lines - 1) * 20 + 200, 200, 400));
}
