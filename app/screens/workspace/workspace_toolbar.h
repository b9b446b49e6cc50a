#pragma once

#include <QFrame>
#include <QList>

class QPushButton;

// The workspace's 40 pixel bar: the project name, five bordered pairs of tool buttons, and at
// the right "Back to Projects", "Refresh" and "History". While busy every button is disabled and
// dimmed.
class WorkspaceToolbar : public QFrame
{
    Q_OBJECT
public:
    // The tool buttons; what a button shows is only its label.
    enum class Tool {
        Run,
        Build,
        Assets,
        Permissions,
        Package,
        AppName,
        AndroidSigning,
        UpdateVersion,
        AppIcon,
        SplashScreen,
    };
    Q_ENUM(Tool)

    explicit WorkspaceToolbar(const QString &projectName, QWidget *parent = nullptr);

    QPushButton *toolButton(Tool tool) const;
    // The tool button that shows this label ("Run", "Build", ..., "Splash Screen"), or nullptr.
    QPushButton *toolButton(const QString &label) const;
    QPushButton *backButton() const { return m_back; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *historyButton() const { return m_history; }
    void setBusy(bool busy);
    // Icons only, the labels in tooltips: the bar is narrower than its buttons with labels.
    bool isCompact() const { return m_compact; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

Q_SIGNALS:
    void toolClicked(WorkspaceToolbar::Tool tool);
    void backClicked();
    void refreshClicked();
    void historyClicked();

private:
    void setCompact(bool compact);

    // In the order of Tool.
    QList<QPushButton *> m_tools;
    int m_fullWidth = 0;
    bool m_compact = false;
    QPushButton *m_back;
    QPushButton *m_refresh;
    QPushButton *m_history;
};
