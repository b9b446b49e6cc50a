/*
 * Shows the terminal or the explanation under a row of two tabs, with one button at the end of the
 * row that acts on whichever is active. A click on a tab just emits a signal; the page changes
 * when setActiveTab is called. That method sets the page, the tab styling and the button's look
 * together, so they cannot drift apart.
 */
#include "screens/workspace/side_pane.h"

#include "screens/widgets/screen_style.h"
#include "screens/workspace/terminal_pane.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// "sideTab" and "active" are properties for the style sheet to select on; setActiveTab later
// updates "active".
QPushButton *sidePaneTabButton(const QString &text)
{
    auto *button = new QPushButton(text);
    button->setProperty("sideTab", true);
    button->setProperty("active", false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

SidePane::SidePane(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sidePane"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QFrame;
    header->setObjectName(QStringLiteral("sidePaneHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setFixedHeight(34);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 6, 0);
    headerLayout->setSpacing(0);
    m_terminalTab = sidePaneTabButton(QStringLiteral("TERMINAL"));
    m_explanationTab = sidePaneTabButton(QStringLiteral("EXPLANATION"));
    for (QPushButton *tab : {m_terminalTab, m_explanationTab}) {
        // A push button keeps a fixed height by default; this lets the tabs fill the header.
        tab->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        headerLayout->addWidget(tab);
    }
    headerLayout->addStretch(1);
    m_action = new QPushButton;
    m_action->setObjectName(QStringLiteral("sidePaneAction"));
    m_action->setIconSize(QSize(18, 18));
    m_action->setCursor(Qt::PointingHandCursor);
    ScreenStyle::setRole(m_action, ScreenStyle::ButtonRole::Icon);
    headerLayout->addWidget(m_action);
    layout->addWidget(header);

    m_stack = new QStackedWidget;
    m_terminal = new TerminalPane;
    m_terminal->setObjectName(QStringLiteral("terminalPane"));
    m_explanation = new TerminalPane;
    m_explanation->setObjectName(QStringLiteral("explanationPane"));
    m_stack->addWidget(m_terminal);
    m_stack->addWidget(m_explanation);
    layout->addWidget(m_stack, 1);

    connect(m_terminalTab, &QPushButton::clicked, this, &SidePane::terminalTabClicked);
    connect(m_explanationTab, &QPushButton::clicked, this, &SidePane::explanationTabClicked);
    // m_active is read at the time of the click, so one connection serves both tabs.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_active == Tab::Terminal)
            Q_EMIT clearTerminalClicked();
        else
            Q_EMIT copyExplanationClicked();
    });
    // Has to come last, as it uses the stack, the tabs and the action button. Without it the stack
    // would show the terminal, its first page, and the button would have no icon.
    setActiveTab(Tab::Explanation);
}

void SidePane::setActiveTab(Tab tab)
{
    m_active = tab;
    const bool terminal = tab == Tab::Terminal;
    m_stack->setCurrentWidget(terminal ? static_cast<QWidget *>(m_terminal) : m_explanation);
    for (QPushButton *button : {m_terminalTab, m_explanationTab}) {
        // For Explanation, `terminal` is false: the terminal tab gives true == false, so inactive,
        // and the other gives false == false, so active.
        Theme::restyle(button, "active", (button == m_terminalTab) == terminal);
    }
    const QString tip =
        terminal ? QStringLiteral("Clear Terminal") : QStringLiteral("Copy Explanation");
    m_action->setIcon(
        materialIcon(terminal ? QStringLiteral("delete_sweep") : QStringLiteral("content_copy"),
                     Theme::Workspace::dimText));
    m_action->setToolTip(tip);
    // The button has an icon and no text, so screen readers need the name given here.
    m_action->setAccessibleName(tip);
}
