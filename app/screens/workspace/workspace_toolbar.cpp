/*
 * Builds the tool buttons from a table and reports clicks on them as one signal carrying the Tool
 * value. The button list is indexed by that value, so the table, the enum and the list must keep
 * the same order. Each button also carries its label as a property, which lookup by label and the
 * return from compact mode depend on. Resizing drives the compact mode: the bar's width is
 * compared with the width it wants with all labels shown.
 */
#include "screens/workspace/workspace_toolbar.h"

#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// One table row. The label serves as button text, tooltip and lookup key alike, so rewording it
// also changes what toolButton(label) finds.
struct ToolbarTool
{
    WorkspaceToolbar::Tool tool;
    const char *label;
    const char *icon;
    const char *objectName;
};

using Tool = WorkspaceToolbar::Tool;

// The pairs, left to right, in the order of Tool.
constexpr ToolbarTool kGroups[][2] = {
    {{Tool::Run, "Run", "play_arrow", "runTool"}, {Tool::Build, "Build", "build", "buildTool"}},
    {{Tool::Assets, "Assets", "perm_media", "assetsTool"},
     {Tool::Permissions, "Permissions", "security", "permissionsTool"}},
    {{Tool::Package, "Package", "inventory", "packageTool"},
     {Tool::AppName, "App Name", "badge", "appNameTool"}},
    {{Tool::AndroidSigning, "Android Signing", "vpn_key", "androidSigningTool"},
     {Tool::UpdateVersion, "Update Version", "update", "updateVersionTool"}},
    {{Tool::AppIcon, "App Icon", "image", "appIconTool"},
     {Tool::SplashScreen, "Splash Screen", "wallpaper", "splashScreenTool"}},
};

QPushButton *toolbarIconButton(const QString &name, const QString &icon, const QString &tip)
{
    return ScreenStyle::iconButton(name, materialIcon(icon), 20, tip);
}

} // namespace

WorkspaceToolbar::WorkspaceToolbar(const QString &projectName, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("workspaceToolbar"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(40);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 4);
    layout->setSpacing(8);
    auto *name = new QLabel(projectName);
    name->setObjectName(QStringLiteral("projectName"));
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    layout->addSpacing(8);

    for (const auto &group : kGroups) {
        auto *frame = new QFrame;
        frame->setProperty("toolGroup", true);
        auto *pair = new QHBoxLayout(frame);
        pair->setContentsMargins(1, 1, 1, 1);
        pair->setSpacing(0);
        for (const ToolbarTool &tool : group) {
            const QString label = QString::fromLatin1(tool.label);
            auto *button = new QPushButton(materialIcon(QString::fromLatin1(tool.icon)), label);
            button->setObjectName(QString::fromLatin1(tool.objectName));
            button->setProperty("tool", true);
            // Compact mode empties the button's text, so the label is kept here for setCompact()
            // to restore and toolButton(label) to compare.
            button->setProperty("label", label);
            button->setToolTip(label);
            button->setIconSize(QSize(16, 16));
            button->setCursor(Qt::PointingHandCursor);
            connect(button, &QPushButton::clicked, this,
                    [this, which = tool.tool] { Q_EMIT toolClicked(which); });
            pair->addWidget(button);
            // The list's size before appending is the new button's index. Assets, the first button
            // of the second pair, arrives when two are stored and has enum value 2. Out of order,
            // toolButton(Tool) would return the wrong button, and release builds drop this check.
            Q_ASSERT(m_tools.size() == int(tool.tool));
            m_tools.append(button);
        }
        layout->addWidget(frame);
    }
    layout->addStretch(1);

    m_back = toolbarIconButton(QStringLiteral("backToProjects"), QStringLiteral("arrow_back"),
                               QStringLiteral("Back to Projects"));
    m_refresh = toolbarIconButton(QStringLiteral("refreshWorkspace"), QStringLiteral("refresh"),
                                  QStringLiteral("Refresh"));
    m_history = toolbarIconButton(QStringLiteral("projectHistory"), QStringLiteral("history"),
                                  QStringLiteral("History"));
    layout->addWidget(m_back);
    layout->addWidget(m_refresh);
    layout->addWidget(m_history);
    connect(m_back, &QPushButton::clicked, this, &WorkspaceToolbar::backClicked);
    connect(m_refresh, &QPushButton::clicked, this, &WorkspaceToolbar::refreshClicked);
    connect(m_history, &QPushButton::clicked, this, &WorkspaceToolbar::historyClicked);
}

QPushButton *WorkspaceToolbar::toolButton(Tool tool) const
{
    // value() gives nullptr for an index outside the list instead of failing.
    return m_tools.value(int(tool));
}

QPushButton *WorkspaceToolbar::toolButton(const QString &label) const
{
    // Compares the stored property, not the visible text, so it also finds buttons in compact
    // mode. The match is exact, including case.
    for (QPushButton *button : m_tools) {
        if (button->property("label").toString() == label)
            return button;
    }
    return nullptr;
}

// Sets a plain state and does not count calls: one setBusy(false) enables everything, however many
// setBusy(true) came before.
void WorkspaceToolbar::setBusy(bool busy)
{
    for (QPushButton *button : std::as_const(m_tools))
        button->setEnabled(!busy);
    m_back->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    m_history->setEnabled(!busy);
}

QSize WorkspaceToolbar::minimumSizeHint() const
{
    // The bar gives way to the columns under it; below its width with labels it drops them.
    return {0, 40};
}

void WorkspaceToolbar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Zero means not measured yet. The wanted width is taken once, at the first resize, with the
    // labels switched on for the measurement and the previous mode restored afterwards.
    if (m_fullWidth == 0) {
        const bool compact = m_compact;
        setCompact(false);
        m_fullWidth = layout()->sizeHint().width();
        setCompact(compact);
    }
    // Compares with the stored width, not the current size hint, which shrinks without labels and
    // would make the bar flip between modes. With a stored width of 900, a bar 899 wide is compact
    // and one 900 wide shows labels.
    setCompact(width() < m_fullWidth);
}

void WorkspaceToolbar::setCompact(bool compact)
{
    // Most resizes do not change the mode; returning here spares them setting every text and
    // laying out the bar again.
    if (compact == m_compact)
        return;
    m_compact = compact;
    for (QPushButton *button : std::as_const(m_tools))
        button->setText(compact ? QString() : button->property("label").toString());
}
