/*
 * Puts the workspace's columns, bars and busy layer together and ties them to one
 * WorkspaceSession, which holds the state they show. The constructor fills the views from the
 * session, connects both directions and then lets open run from the event loop. From then on user
 * actions become session calls, often detached tasks, and the session's signals bring the results
 * back to the views. Tool dialogs take the same path through runProjectTool. Going back and
 * closing the window both pass through saveBeforeLeaving, so edits that can't be written are put
 * to the user before they are lost.
 */
#include "screens/workspace/workspace_screen.h"

#include "core/errors.h"
#include "core/text.h"
#include "screens/widgets/blocking_overlay.h"
#include "screens/widgets/detached_task.h"
#include "screens/widgets/mounted.h"
#include "screens/workspace/add_supabase_dialog.h"
#include "screens/workspace/assets_dialog.h"
#include "screens/workspace/branding_dialogs.h"
#include "screens/workspace/build_target_dialog.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/history_dialog.h"
#include "screens/workspace/identity_dialog.h"
#include "screens/workspace/keystore_dialog.h"
#include "screens/workspace/no_credits_dialog.h"
#include "screens/workspace/operation_progress.h"
#include "screens/workspace/permissions_dialog.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/resize_grip.h"
#include "screens/workspace/side_pane.h"
#include "screens/workspace/terminal_pane.h"
#include "screens/workspace/version_dialog.h"
#include "screens/workspace/workspace_dialogs.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "shell/navigator.h"
#include "shell/notice.h"
#include "shell/routes.h"
#include "shell/theme.h"
#include "toolchain/operation_control.h"
#include "tools/android_permissions.h"
#include "tools/app_version.h"
#include "tools/package_name.h"
#include "tools/permission_catalogue.h"
#include "tools/project_tools.h"
#include "tools/release_signing.h"
#include "workspace/workspace_session.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The version as the manifest holds it; raises when the folder is no project or has none.
QCoro::Task<QString> readCurrentVersion(QString folder)
{
    // This is a plain function that hands on a task, not a coroutine. When ProjectFolder::check
    // throws, it does so at the call and not at the co_await, so a caller needs the call itself
    // inside its try block, as in openUpdateVersion.
    return AppVersion(ProjectFolder::check(folder)).currentVersion();
}

// A dialog's values run as their tool, under the tool's label, through the session's wrapper.
void runProjectTool(const QPointer<WorkspaceSession> &session, const ProjectToolValues &values)
{
    // Dialog handlers call this, and by then the session may have gone with its screen. Testing
    // the pointer here spares each handler its own test.
    if (!session)
        return;
    // The kind of values given selects the tool, so a dialog only has to fill the right struct.
    // The label and the action then come from the same tool and can't disagree.
    const ProjectTool &tool = ProjectTools::of(values);
    runDetached(session->runTool(tool.label, tool.action(values)));
}

// The id the package tool would change; none when the folder is no project or has none.
std::optional<QString> readCurrentPackageName(const QString &folder)
{
    // Any standard exception becomes "no name", because the package dialog can open without one.
    try {
        return readPackageName(ProjectFolder::check(folder));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The catalogue's permissions the manifest already holds; none when the folder is no project.
QStringList readHeldPermissions(const QString &folder)
{
    // The manifest is asked only about the names in the catalogue, so a permission it holds
    // outside that list is not looked for here.
    QStringList catalogue;
    for (const PermissionEntry &entry : permissionCatalogue())
        catalogue << entry.permission;
    try {
        return AndroidPermissions(ProjectFolder::check(folder)).heldPermissions(catalogue);
    } catch (const std::exception &) {
        return {};
    }
}

SidePane::Tab sideTabOf(WorkspaceSession::SidePane pane)
{
    // The session and the side pane have separate enums, which keeps the session free of widget
    // types. Anything but Terminal maps to Explanation, so a third pane would need a change here.
    return pane == WorkspaceSession::SidePane::Terminal ? SidePane::Tab::Terminal
                                                        : SidePane::Tab::Explanation;
}

} // namespace

// The order matters: the widgets are built, then filled from the session, then connected. The
// filling code uses the editor and the prompt panel that buildCentre creates, and connectSession
// needs the side pane and status bar to exist.
WorkspaceScreen::WorkspaceScreen(const QString &projectName, QWidget *parent)
    : QWidget(parent), m_projectName(projectName),
      m_session(new WorkspaceSession(projectName, nullptr, this))
{
    setObjectName(QStringLiteral("workspaceScreen"));
    // Without this attribute a QWidget subclass does not paint the background that a style sheet
    // gives it.
    setAttribute(Qt::WA_StyledBackground);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolbar = new WorkspaceToolbar(projectName);
    layout->addWidget(m_toolbar);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_explorer = new FileExplorer;
    m_explorer->setFixedWidth(initialExplorerWidth);
    row->addWidget(m_explorer);
    // The grip starts at the same width as the explorer. From here on it holds the width the user
    // wants, and fitColumns works out from it what is really shown.
    m_explorerGrip = new ResizeGrip(ResizeGrip::Side::Left, initialExplorerWidth,
                                    minimumColumnWidth, maximumExplorerWidth);
    m_explorerGrip->setObjectName(QStringLiteral("explorerGrip"));
    row->addWidget(m_explorerGrip);
    // The centre alone has a stretch factor, so it takes the room that the two fixed-width columns
    // and their grips leave. The call also sets m_tabs, m_editor and m_prompt, which are used
    // further down.
    row->addWidget(buildCentre(), 1);
    m_sideGrip = new ResizeGrip(ResizeGrip::Side::Right, initialSidePaneWidth, minimumColumnWidth,
                                maximumSidePaneWidth);
    m_sideGrip->setObjectName(QStringLiteral("sidePaneGrip"));
    row->addWidget(m_sideGrip);
    m_side = new SidePane;
    m_side->setFixedWidth(initialSidePaneWidth);
    row->addWidget(m_side);
    layout->addLayout(row, 1);

    m_status = new WorkspaceStatusBar;
    layout->addWidget(m_status);

    m_progress = new OperationProgress(*m_session);
    // The layer is a child of the screen but is in no layout, so it can lie over the other widgets
    // instead of taking a place among them.
    m_overlay = new BlockingOverlay(Theme::busyScrim, m_progress, this);
    m_overlay->setObjectName(QStringLiteral("busyLayer"));
    // The keyboard reaches "Stop" and nothing else while the layer is up.
    m_overlay->setFocusProxy(m_progress->stopButton());

    // The name is bound again when the workspace opens; a name that is no project folder is
    // reported there.
    try {
        m_session->bind();
    } catch (const std::exception &) {
    }
    // Nothing is connected yet, so the session's present state is copied into the views by hand. A
    // session value that a view shows from the start needs a line here as well as a connection in
    // connectSession.
    m_explorer->setProjectFolder(m_session->projectFolder());
    m_status->setStatus(m_session->statusMessage(), m_session->statusIsError());
    m_side->terminal()->setText(m_session->terminal().text());
    m_side->explanation()->setText(m_session->terminal().explanation());
    m_side->setActiveTab(sideTabOf(m_session->activeTab()));
    m_editor->setCode(m_session->shownCode());
    m_editor->setEditable(m_session->editMode());
    m_prompt->setCredits(m_session->credits());
    m_prompt->setBackendFilePresent(m_session->backendFilePresent());
    showTabs();

    // Connecting after the filling means that signals the views may send while they are filled do
    // not come back to the session as if the user had typed or clicked.
    connectSession();
    connectViews();
    // The opening steps start once the screen is in its window.
    QTimer::singleShot(0, this, [this] { open(); });
}

WorkspaceScreen::~WorkspaceScreen() = default;

// Builds the middle column: tabs on top, the editor taking all spare height, and the prompt panel
// below. The returned widget has no parent until the caller's layout adopts it.
QWidget *WorkspaceScreen::buildCentre()
{
    auto *centre = new QWidget;
    centre->setObjectName(QStringLiteral("workspaceCentre"));
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabs = new EditorTabs;
    column->addWidget(m_tabs);
    m_editor = new CodeEditor;
    m_editor->setObjectName(QStringLiteral("codeEditor"));
    column->addWidget(m_editor, 1);
    m_prompt = new PromptPanel;
    m_prompt->setObjectName(QStringLiteral("promptPanel"));
    column->addWidget(m_prompt);
    return centre;
}

void WorkspaceScreen::connectSession()
{
    WorkspaceSession *session = m_session;
    // The signal carries only the text, so whether it is an error is read from the session when
    // the signal arrives.
    connect(session, &WorkspaceSession::statusChanged, m_status,
            [this, session](const QString &status) {
                m_status->setStatus(status, session->statusIsError());
            });
    connect(session, &WorkspaceSession::busyChanged, this, &WorkspaceScreen::setBusy);
    // A newly shown file arrives either as text or as a reason why it can't be shown. Both signals
    // also run showFileKind, because the language in the status bar depends on which of the two it
    // was.
    connect(session, &WorkspaceSession::editorTextReplaced, m_editor, &CodeEditor::setCode);
    connect(session, &WorkspaceSession::fileUnavailable, m_editor, &CodeEditor::showUnavailable);
    connect(session, &WorkspaceSession::fileUnavailable, this, &WorkspaceScreen::showFileKind);
    connect(session, &WorkspaceSession::editorTextReplaced, this, &WorkspaceScreen::showFileKind);
    connect(session, &WorkspaceSession::unsavedEditsChanged, this, &WorkspaceScreen::showTabs);
    connect(session, &WorkspaceSession::editModeChanged, m_editor, &CodeEditor::setEditable);
    connect(session, &WorkspaceSession::tabsChanged, this, &WorkspaceScreen::showTabs);
    connect(session, &WorkspaceSession::activeTabChanged, this,
            [this](WorkspaceSession::SidePane pane) { m_side->setActiveTab(sideTabOf(pane)); });
    // New output is added piece by piece, which leaves the user's scroll position and selection
    // alone. Clearing and a new explanation replace the whole text through setText.
    connect(&session->terminal(), &TerminalLog::appended, m_side->terminal(),
            &TerminalPane::appendPiece);
    connect(&session->terminal(), &TerminalLog::cleared, m_side->terminal(),
            &TerminalPane::setText);
    connect(&session->terminal(), &TerminalLog::explanationChanged, m_side->explanation(),
            &TerminalPane::setText);
    connect(session, &WorkspaceSession::creditsChanged, m_prompt, &PromptPanel::setCredits);
    connect(session, &WorkspaceSession::promptTextReplaced, m_prompt, &PromptPanel::setPromptText);
    connect(session, &WorkspaceSession::backendFilePresentChanged, m_prompt,
            &PromptPanel::setBackendFilePresent);
    // The dialog offers a way off this screen, and its leave callback is sent through leaveThen so
    // that unsaved edits get the same treatment as with the back button. The guarded pointer
    // covers a screen that is gone by then.
    connect(session, &WorkspaceSession::noCreditsRequested, this, [this] {
        QPointer<WorkspaceScreen> self(this);
        NoCreditsDialog::showOver(this, [self](std::function<void()> leave) {
            if (self)
                self->leaveThen(std::move(leave));
        });
    });
    connect(session, &WorkspaceSession::solveErrorRequested, this,
            &WorkspaceScreen::openSolveError);
    // The folder is set again with the entries, because the project is bound again on opening and
    // the constructor's attempt may have failed.
    connect(&session->files(), &WorkspaceFiles::treeChanged, this, [this] {
        m_explorer->setProjectFolder(m_session->projectFolder());
        m_explorer->setEntries(m_session->files().entries());
    });
}

// Session calls that return a task are started with runDetached, since a signal handler has nobody
// to await them; plain calls are connected directly. Using the session as the receiver ends these
// connections when it is destroyed.
void WorkspaceScreen::connectViews()
{
    WorkspaceSession *session = m_session;
    // Toolbar: each button opens its dialog.
    connect(m_toolbar, &WorkspaceToolbar::toolClicked, this, [this](WorkspaceToolbar::Tool tool) {
        switch (tool) {
        case WorkspaceToolbar::Tool::Run:
            openSelectPlatform();
            break;
        case WorkspaceToolbar::Tool::Build:
            openBuildTarget();
            break;
        case WorkspaceToolbar::Tool::Assets:
            openAssets();
            break;
        case WorkspaceToolbar::Tool::Permissions:
            openPermissions();
            break;
        case WorkspaceToolbar::Tool::Package:
            openPackageName();
            break;
        case WorkspaceToolbar::Tool::AppName:
            openAppName();
            break;
        case WorkspaceToolbar::Tool::AndroidSigning:
            openKeystore();
            break;
        case WorkspaceToolbar::Tool::UpdateVersion:
            openUpdateVersion();
            break;
        case WorkspaceToolbar::Tool::AppIcon:
            openAppIcon();
            break;
        case WorkspaceToolbar::Tool::SplashScreen:
            openSplashScreen();
            break;
        }
    });
    // The callback may run at once or much later, from the unsaved changes dialog. It therefore
    // looks up the screen and its navigator when it runs, and does nothing if either is missing.
    connect(m_toolbar, &WorkspaceToolbar::backClicked, this, [this] {
        QPointer<WorkspaceScreen> self(this);
        leaveThen([self] {
            Navigator *navigator = self ? Navigator::of(self) : nullptr;
            if (!navigator)
                return;
            // With nothing below (a workspace opened as the first screen), a new home screen.
            if (navigator->screenCount() > 1)
                navigator->pop();
            else
                navigator->replaceNamed(Routes::home);
        });
    });
    connect(m_toolbar, &WorkspaceToolbar::refreshClicked, session,
            [session] { runDetached(session->refresh()); });
    connect(m_toolbar, &WorkspaceToolbar::historyClicked, this, &WorkspaceScreen::openHistory);

    // Explorer.
    connect(m_explorer, &FileExplorer::refreshClicked, session, &WorkspaceSession::reloadTree);
    connect(m_explorer, &FileExplorer::newFileClicked, this, &WorkspaceScreen::openCreateFile);
    connect(m_explorer->tree(), &FileTreeView::fileClicked, session,
            [session](const QString &relPath) { runDetached(session->selectFile(relPath)); });
    connect(m_explorer->tree(), &FileTreeView::deleteClicked, this,
            &WorkspaceScreen::openDeleteFile);
    connect(m_explorerGrip, &ResizeGrip::governedWidthChanged, this, &WorkspaceScreen::fitColumns);

    // Tabs and editor.
    connect(m_tabs, &EditorTabs::tabClicked, session,
            [session](const QString &relPath) { runDetached(session->selectFile(relPath)); });
    connect(m_tabs, &EditorTabs::closeClicked, session,
            [session](const QString &relPath) { runDetached(session->closeTab(relPath)); });
    // The handler fetches the whole text from the editor and gives it to the session, whose copy
    // is what a later save has to work from.
    connect(m_editor, &CodeEditor::codeEdited, session,
            [this] { m_session->setEditorText(m_editor->code()); });
    connect(m_editor, &CodeEditor::modeButtonClicked, session,
            [session] { runDetached(session->toggleEditMode()); });
    connect(m_editor, &CodeEditor::saveClicked, session,
            [session] { runDetached(session->save()); });
    auto *saveShortcut = new QShortcut(QKeySequence::Save, this);
    saveShortcut->setObjectName(QStringLiteral("saveShortcut"));
    // The shortcut works only while the focus is on this screen or one of its children, so it does
    // not fire for another screen in the same window.
    saveShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The busy layer is a child of this screen, so the shortcut can still fire while the layer is
    // up. Without this test a save could be started in the middle of a running operation.
    connect(saveShortcut, &QShortcut::activated, session, [session] {
        if (!session->busy())
            runDetached(session->save());
    });

    // Prompt panel.
    connect(m_prompt, &PromptPanel::promptTextChanged, session, &WorkspaceSession::setPromptText);
    connect(m_prompt, &PromptPanel::updateWithAiClicked, session,
            [session] { runDetached(session->updateApp()); });
    connect(m_prompt, &PromptPanel::addSupabaseClicked, this, &WorkspaceScreen::openAddSupabase);

    // Side pane.
    connect(m_sideGrip, &ResizeGrip::governedWidthChanged, this, &WorkspaceScreen::fitColumns);
    connect(m_side, &SidePane::terminalTabClicked, session, &WorkspaceSession::showTerminal);
    connect(m_side, &SidePane::explanationTabClicked, session,
            [session] { runDetached(session->showExplanation()); });
    connect(m_side, &SidePane::clearTerminalClicked, session, &WorkspaceSession::clearTerminal);
    connect(m_side, &SidePane::copyExplanationClicked, this, &WorkspaceScreen::copyExplanation);
}

// Runs once, from the timer set in the constructor. The opened signal follows a failed opening
// too, so it means that the opening steps are over, not that they succeeded.
QCoro::Task<> WorkspaceScreen::open()
{
    QPointer<WorkspaceScreen> self(this);
    WorkspaceSession *session = m_session;
    // A failure shows as it is, with no prefix; the screen is open either way.
    co_await awaitForScreen(self, session->open(), QString());
    // The screen can be destroyed while the session is opening. Members must not be touched after
    // the co_await until this test has passed.
    if (!self)
        co_return;
    m_opened = true;
    Q_EMIT opened();
}

void WorkspaceScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

// Works out the shown column widths from the widths the user chose with the grips. The grips keep
// the wanted values, so a column squeezed by a small window returns to its old width when the
// window grows. It runs on each resize of the screen and when a grip moves.
void WorkspaceScreen::fitColumns()
{
    const int explorer = m_explorerGrip->governedWidth();
    const int side = m_sideGrip->governedWidth();
    // The room for both columns together, after the two grips and the narrowest permitted editor.
    // In a very small window it can be negative.
    const int room = width() - m_explorerGrip->width() - m_sideGrip->width() - minimumEditorWidth;
    int shownExplorer = explorer;
    int shownSide = side;
    if (explorer + side > room) {
        // Both columns shrink in proportion. With wanted widths of 300 and 500 and a room of 600,
        // the explorer gets 300 * 600 / 800 = 225 and the side pane the remaining 375, provided
        // that neither is below the minimum. A negative room puts both at the minimum.
        shownExplorer = std::max(minimumColumnWidth, explorer * room / (explorer + side));
        shownSide = std::max(minimumColumnWidth, room - shownExplorer);
    }
    m_explorer->setFixedWidth(shownExplorer);
    m_side->setFixedWidth(shownSide);
}

// Brings tabs, explorer and editor into line with the session's selected file. It reads everything
// afresh, so it can be called after any change to the tabs or to the unsaved state.
void WorkspaceScreen::showTabs()
{
    const QString selected = m_session->selectedFile();
    m_tabs->setTabs(m_session->openTabs(), selected);
    // Only the selected file can carry the unsaved mark; an empty name clears it.
    m_tabs->setUnsaved(m_session->hasUnsavedEdits() ? selected : QString());
    m_explorer->setSelectedFile(selected);
    const QString language = WorkspaceFiles::languageOf(selected);
    m_editor->setLanguage(language);
    showFileKind();
}

// Separate from showTabs because the same selected file can change from text to a reason, or back,
// without any change to the tabs.
void WorkspaceScreen::showFileKind()
{
    // A file shown as its reason (an image, another encoding) is no text of any language.
    const bool text = m_session->openFailure().isEmpty();
    m_status->setLanguage(text ? WorkspaceFiles::languageOf(m_session->selectedFile()) : QString());
}

// Runs the callback at once when nothing stands in the way, otherwise only if the user picks
// "Leave Without Saving"; "Stay" drops it. Callbacks must cope with being run later or not at all.
void WorkspaceScreen::leaveThen(std::function<void()> leave)
{
    // An empty result means that no edits are at risk; a value is the reason why saving failed,
    // which the dialog shows.
    const std::optional<QString> failure = m_session->saveBeforeLeaving();
    if (!failure) {
        leave();
        return;
    }
    WorkspaceDialogs::unsavedChanges(m_session->selectedFile(), *failure, std::move(leave))
        ->openOver(this);
}

// The window is looked up here because the screen may not be inside one yet when it is
// constructed.
void WorkspaceScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *shownIn = window();
    // A repeated show in the same window must not register the session's control again. A screen
    // that is its own window is skipped too, so it gets neither the filter nor the registration.
    if (shownIn == m_window || shownIn == this)
        return;
    // After a move to another window, the old one must no longer ask this screen before it closes.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = shownIn;
    m_window->installEventFilter(this);
    // Registers the session's control with the window, which is how stopAll in eventFilter reaches
    // the operation running here.
    OperationControls::of(m_window).add(m_session->control());
}

// Decides whether the window may close, in two steps: first a running operation, then unsaved
// edits. Each question leaves the window open, and a confirming answer sets its flag and closes
// the window again, so this filter runs anew and passes the step already answered. With a build
// running and a failing save, the user is asked twice before the window closes.
bool WorkspaceScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::Close)
        return QWidget::eventFilter(watched, event);
    // An operation that runs is the user's to end: asked first, it stops with the window.
    if (m_session->busy() && !m_closeWhileBusy) {
        // Both parts are needed. A close event starts out accepted, so it has to be ignored to
        // keep the window open, and returning true keeps it from the window's own handler, which
        // could accept it again.
        event->ignore();
        WorkspaceDialogs::stopAndClose(m_session->runningOperation(),
                                       closeAgainWith(&WorkspaceScreen::m_closeWhileBusy))
            ->openOver(this);
        return true;
    }
    // Closing the window ends every operation it runs, with their children.
    if (m_closeWithoutSaving) {
        OperationControls::of(m_window).stopAll();
        return QWidget::eventFilter(watched, event);
    }
    // Saving comes before stopAll, so if it fails and the user stays, the operation has not been
    // stopped for nothing.
    const std::optional<QString> failure = m_session->saveBeforeLeaving();
    if (!failure) {
        OperationControls::of(m_window).stopAll();
        return QWidget::eventFilter(watched, event);
    }
    // The window stays open with the edits; the user decides.
    event->ignore();
    WorkspaceDialogs::unsavedChanges(m_session->selectedFile(), *failure,
                                     closeAgainWith(&WorkspaceScreen::m_closeWithoutSaving))
        ->openOver(this);
    return true;
}

// The member pointer says which question was answered, so one function serves both dialogs. The
// flag has to be set before close is called, because the filter reads it during that call and
// would otherwise ask the same question again.
std::function<void()> WorkspaceScreen::closeAgainWith(bool WorkspaceScreen::*choice)
{
    QPointer<WorkspaceScreen> self(this);
    return [self, choice] {
        if (!self || !self->m_window)
            return;
        (*self).*choice = true;
        self->m_window->close();
    };
}

// Toolbar, prompt panel and busy layer change together, driven by the session's one signal, so
// they can't disagree about whether an operation runs.
void WorkspaceScreen::setBusy(bool busy)
{
    m_toolbar->setBusy(busy);
    m_prompt->setBusy(busy);
    m_overlay->setActive(busy);
}

void WorkspaceScreen::copyExplanation()
{
    const QString explanation = m_session->terminal().explanation();
    // With no explanation the clipboard keeps what it had, and no notice claims a copy.
    if (explanation.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(explanation);
    showNotice(this, QStringLiteral("Explanation copied!"), NoticeKind::Plain);
}

ScreenDialog *WorkspaceScreen::openCreateFile()
{
    // The dialog's callback holds a guarded pointer instead of the screen, since it may be called
    // after the session has been destroyed. The other dialog openers below follow the same
    // pattern.
    QPointer<WorkspaceSession> session(m_session);
    ScreenDialog *dialog = WorkspaceDialogs::createFile([session](const QString &fileName) {
        if (session)
            runDetached(session->createFile(fileName));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openDeleteFile(const QString &relPath)
{
    QPointer<WorkspaceSession> session(m_session);
    // The path is captured by copy, because the reference passed in may no longer be valid when
    // the user confirms.
    ScreenDialog *dialog = WorkspaceDialogs::deleteFile(relPath, [session, relPath] {
        if (session)
            runDetached(session->deleteFile(relPath));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openSelectPlatform()
{
    QPointer<WorkspaceSession> session(m_session);
    ScreenDialog *dialog = WorkspaceDialogs::selectPlatform([session](const QString &deviceId) {
        if (session)
            runDetached(session->runApp(deviceId));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openSolveError(const QString &errorText)
{
    QPointer<WorkspaceSession> session(m_session);
    // The callback keeps its own copy of the error text, so the repair works on the error this
    // dialog was opened for even if a newer one has come up since.
    ScreenDialog *dialog = WorkspaceDialogs::solveError(errorText, [session, errorText] {
        if (session)
            runDetached(session->solveError(errorText));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openAddSupabase()
{
    QPointer<WorkspaceSession> session(m_session);
    AddSupabaseDialog *dialog = AddSupabaseDialog::showOver(this);
    // Connecting after the dialog is shown is early enough, because the request comes from a later
    // click. Both values are trimmed here, so spaces pasted around them don't reach the session.
    connect(dialog, &AddSupabaseDialog::addRequested, m_session,
            [session](const QString &url, const QString &anonKey) {
                if (session)
                    runDetached(session->addSupabase(trim(url), trim(anonKey)));
            });
    return dialog;
}

ScreenDialog *WorkspaceScreen::openBuildTarget()
{
    QPointer<WorkspaceSession> session(m_session);
    auto *dialog = new BuildTargetDialog;
    connect(dialog, &BuildTargetDialog::targetChosen, m_session, [session](const QString &target) {
        if (session)
            runDetached(session->build(target));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openHistory()
{
    std::vector<HistorySnapshot> snapshots;
    std::vector<HistoryLeftOut> leftOut;
    QString failure;
    // A failed read still opens the dialog, with the reason passed along. Snapshots are read
    // first, so if only the second read throws, the dialog receives both the snapshots and the
    // failure.
    try {
        const ProjectHistory history(m_session->projectFolder());
        snapshots = history.snapshots();
        leftOut = history.leftOut();
    } catch (const std::exception &error) {
        failure = errorString(error);
    }
    QPointer<WorkspaceSession> session(m_session);
    auto *dialog = new HistoryDialog(snapshots, leftOut, failure);
    connect(dialog, &HistoryDialog::restoreChosen, m_session, [session](const QString &id) {
        if (session)
            runDetached(session->restoreSnapshot(id));
    });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openKeystore()
{
    QPointer<WorkspaceSession> session(m_session);
    // Any signing the project already has is looked up on opening, so the dialog knows of it
    // before the user decides about replacing it.
    auto *dialog = new KeystoreDialog(ReleaseSigning::existingSigning(m_session->projectFolder()));
    connect(dialog, &KeystoreDialog::generateRequested, m_session,
            [session](const QString &alias, const QString &password, bool replaceSigning) {
                runProjectTool(session, KeystoreValues{alias, password, replaceSigning});
            });
    dialog->openOver(this);
    return dialog;
}

// A coroutine, unlike the other openers, because the version has to be awaited before there is
// anything to show. It returns no dialog; showVersionDialog makes it.
QCoro::Task<> WorkspaceScreen::openUpdateVersion()
{
    QPointer<WorkspaceScreen> self(this);
    const QString folder = m_session->projectFolder();
    QString current;
    try {
        // The call stands inside the try block because a bad folder throws here, before anything
        // is awaited.
        QCoro::Task<QString> read = readCurrentVersion(folder);
        current = co_await std::move(read);
    } catch (const std::exception &) {
        // Nothing to edit: the button does nothing and says nothing.
        co_return;
    }
    // The user may have left during the read, and a dialog must not open over a screen that is no
    // longer shown.
    if (isMounted(self))
        showVersionDialog(current);
}

ScreenDialog *WorkspaceScreen::showVersionDialog(const QString &currentVersion)
{
    QPointer<WorkspaceSession> session(m_session);
    auto *dialog = new VersionDialog(currentVersion);
    // The dialog sends its values trimmed and checked, so they go to the tool unchanged.
    connect(dialog, &VersionDialog::updateRequested, m_session,
            [session](const QString &version, const QString &buildNumber) {
                runProjectTool(session, VersionValues{version, buildNumber});
            });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openAppName()
{
    QPointer<WorkspaceSession> session(m_session);
    IdentityDialog *dialog = IdentityDialog::appName();
    connect(dialog, &IdentityDialog::updateRequested, m_session,
            [session](const QString &name) { runProjectTool(session, AppNameValues{name}); });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openPackageName()
{
    QPointer<WorkspaceSession> session(m_session);
    // A package name that can't be read becomes an empty string and the dialog still opens,
    // whereas openUpdateVersion opens nothing when its read fails.
    IdentityDialog *dialog = IdentityDialog::packageName(
        readCurrentPackageName(m_session->projectFolder()).value_or(QString()));
    connect(dialog, &IdentityDialog::updateRequested, m_session,
            [session](const QString &packageName) {
                runProjectTool(session, PackageNameValues{packageName});
            });
    dialog->openOver(this);
    return dialog;
}

ScreenDialog *WorkspaceScreen::openPermissions()
{
    QPointer<WorkspaceSession> session(m_session);
    PermissionsDialog *dialog =
        PermissionsDialog::showOver(this, readHeldPermissions(m_session->projectFolder()));
    // The dialog has two ways to ask: a list of permissions, or a single one entered by hand. They
    // fill different structs, so each runs through its own tool.
    connect(dialog, &PermissionsDialog::addRequested, m_session,
            [session](const QStringList &permissions) {
                runProjectTool(session, PermissionsValues{permissions});
            });
    connect(dialog, &PermissionsDialog::manualPermissionRequested, m_session,
            [session](const QString &permission) {
                runProjectTool(session, ManualPermissionValues{permission});
            });
    return dialog;
}

ScreenDialog *WorkspaceScreen::openAssets()
{
    QPointer<WorkspaceSession> session(m_session);
    AssetsDialog *dialog = AssetsDialog::showOver(this);
    // The picked paths are passed on as one list, so a choice of several files is one run of the
    // tool and not one per file.
    connect(dialog, &AssetsDialog::filesPicked, m_session,
            [session](const QStringList &files) { runProjectTool(session, AssetsValues{files}); });
    return dialog;
}

ScreenDialog *WorkspaceScreen::openAppIcon()
{
    // The branding dialogs take a callback instead of being connected to a signal. It can use the
    // pointer untested, because runProjectTool does the test.
    QPointer<WorkspaceSession> session(m_session);
    return BrandingDialogs::showAppIconOver(
        this, [session](const QString &image) { runProjectTool(session, AppIconValues{image}); });
}

ScreenDialog *WorkspaceScreen::openSplashScreen()
{
    QPointer<WorkspaceSession> session(m_session);
    return BrandingDialogs::showSplashScreenOver(
        this, [session](const QString &image, const QString &colour) {
            // Image and colour travel in one struct, so the splash screen tool receives both in
            // the same run.
            runProjectTool(session, SplashScreenValues{image, colour});
        });
}
