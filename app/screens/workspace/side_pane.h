#pragma once

#include <QFrame>

class QPushButton;
class QStackedWidget;
class TerminalPane;

// The workspace's right column: the "TERMINAL" and "EXPLANATION" tabs (the active one darker),
// the active pane's action ("Clear Terminal" or "Copy Explanation"), and the pane itself.
class SidePane : public QFrame
{
    Q_OBJECT
public:
    enum class Tab { Terminal, Explanation };

    explicit SidePane(QWidget *parent = nullptr);

    void setActiveTab(Tab tab);
    Tab activeTab() const { return m_active; }
    TerminalPane *terminal() const { return m_terminal; }
    TerminalPane *explanation() const { return m_explanation; }
    QPushButton *terminalTab() const { return m_terminalTab; }
    QPushButton *explanationTab() const { return m_explanationTab; }
    // "Clear Terminal" or "Copy Explanation", whichever the active tab has.
    QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void terminalTabClicked();
    void explanationTabClicked();
    void clearTerminalClicked();
    void copyExplanationClicked();

private:
    Tab m_active = Tab::Explanation;
    QPushButton *m_terminalTab;
    QPushButton *m_explanationTab;
    QPushButton *m_action;
    QStackedWidget *m_stack;
    TerminalPane *m_terminal;
    TerminalPane *m_explanation;
};
