#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class BlockingOverlay;
class OperationProgress;
class CodeEditor;
class EditorTabs;
class FileExplorer;
class PromptPanel;
class ResizeGrip;
class ScreenDialog;
class SidePane;
class WorkspaceSession;
class WorkspaceStatusBar;
class WorkspaceToolbar;

// The screen of "/update": one project's workspace. It shows a WorkspaceSession (the project's
// files, editor state, terminal and operations) and feeds the user's input back to it.
class WorkspaceScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int initialExplorerWidth = 250;
    static constexpr int initialSidePaneWidth = 300;
    // The grips keep both columns within these widths.
    static constexpr int minimumColumnWidth = 100;
    static constexpr int maximumExplorerWidth = 400;
    static constexpr int maximumSidePaneWidth = 500;
    // What the editor keeps in a narrow window: the two side columns give way below it.
    static constexpr int minimumEditorWidth = 360;

    explicit WorkspaceScreen(const QString &projectName, QWidget *parent = nullptr);
    ~WorkspaceScreen() override;

    QString projectName() const { return m_projectName; }
    WorkspaceSession *session() const { return m_session; }
    // The opening steps have all completed.
    bool isOpened() const { return m_opened; }

    WorkspaceToolbar *toolbar() const { return m_toolbar; }
    FileExplorer *explorer() const { return m_explorer; }
    EditorTabs *tabs() const { return m_tabs; }
    CodeEditor *editor() const { return m_editor; }
    PromptPanel *promptPanel() const { return m_prompt; }
    SidePane *sidePane() const { return m_side; }
    WorkspaceStatusBar *statusBar() const { return m_status; }
    ResizeGrip *explorerGrip() const { return m_explorerGrip; }
    ResizeGrip *sidePaneGrip() const { return m_sideGrip; }
    BlockingOverlay *busyLayer() const { return m_overlay; }
    OperationProgress *operationProgress() const { return m_progress; }

    // The dialogs, as their buttons open them.
    ScreenDialog *openCreateFile();
    ScreenDialog *openDeleteFile(const QString &relPath);
    ScreenDialog *openSelectPlatform();
    ScreenDialog *openSolveError(const QString &errorText);
    ScreenDialog *openAddSupabase();
    ScreenDialog *openBuildTarget();
    ScreenDialog *openHistory();
    ScreenDialog *openKeystore();
    // Reads the current version first; opens nothing when that fails.
    QCoro::Task<> openUpdateVersion();
    ScreenDialog *showVersionDialog(const QString &currentVersion);
    ScreenDialog *openAppName();
    // Filled with the project's package id where it can be read.
    ScreenDialog *openPackageName();
    // The permissions the manifest already holds are shown as such.
    ScreenDialog *openPermissions();
    ScreenDialog *openAssets();
    ScreenDialog *openAppIcon();
    ScreenDialog *openSplashScreen();

    // Leaving ("Back to Projects", "Upgrade Plan", closing the window): unsaved edits are saved
    // first, then `leave` runs; when they cannot be, the user stays and is asked.
    void leaveThen(std::function<void()> leave);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    // Every opening step has completed.
    void opened();

private:
    QWidget *buildCentre();
    void connectSession();
    void connectViews();
    void showTabs();
    void showFileKind();
    // Closes the window again once the user chose how in a dialog; `choice` remembers it.
    std::function<void()> closeAgainWith(bool WorkspaceScreen::*choice);
    void setBusy(bool busy);
    void copyExplanation();
    // The explorer and the side pane at the widths of their grips, both narrowed in proportion
    // where the editor would get less than minimumEditorWidth.
    void fitColumns();
    QCoro::Task<> open();

    QString m_projectName;
    WorkspaceSession *m_session;
    bool m_opened = false;
    // The window whose closing saves first, and whether the user chose to close without saving.
    QPointer<QWidget> m_window;
    bool m_closeWithoutSaving = false;
    // The user chose to stop the running operation and close.
    bool m_closeWhileBusy = false;

    WorkspaceToolbar *m_toolbar;
    FileExplorer *m_explorer;
    ResizeGrip *m_explorerGrip;
    EditorTabs *m_tabs;
    CodeEditor *m_editor;
    PromptPanel *m_prompt;
    ResizeGrip *m_sideGrip;
    SidePane *m_side;
    WorkspaceStatusBar *m_status;
    BlockingOverlay *m_overlay;
    OperationProgress *m_progress;
};
