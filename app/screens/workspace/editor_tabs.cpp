/*
 * Shows the open files as a row of clickable tabs in a scroll area without visible scroll bars.
 * setTabs rebuilds the whole row when the paths or the selection differ, while setUnsaved only
 * switches the dots on the tabs already there. Each tab carries its path as a dynamic property, by
 * which the lookups find it. Clicks are passed on as signals and change nothing here: the
 * selection moves when setTabs is called with a new one.
 */
#include "screens/workspace/editor_tabs.h"

#include "screens/widgets/key_activation.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/file_icons.h"
#include "shell/theme.h"
#include "workspace/workspace_files.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

namespace {

QString tabTitle(const QString &path)
{
    // The part after the last slash: "lib/src/main.dart" gives "main.dart", and a path without a
    // slash comes back whole.
    return path.section(QLatin1Char('/'), -1);
}

// One tab: a click anywhere but on its close button selects it.
class EditorTab : public QFrame
{
public:
    EditorTab(const QString &path, bool selected, bool unsaved, EditorTabs *tabs)
        : m_path(path), m_tabs(tabs)
    {
        setObjectName(QStringLiteral("editorTab"));
        setAttribute(Qt::WA_StyledBackground);
        setProperty("path", path);
        setProperty("selected", selected);
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 0, 4, 0);
        layout->setSpacing(6);
        auto *icon = new QLabel;
        icon->setPixmap(FileIcons::icon(WorkspaceFiles::fileIcon(tabTitle(path))).pixmap(16, 16));
        layout->addWidget(icon);
        auto *name = new QLabel(tabTitle(path));
        name->setObjectName(QStringLiteral("tabName"));
        name->setTextFormat(Qt::PlainText);
        layout->addWidget(name);
        auto *marker = new QLabel(QStringLiteral("\u25CF"));
        marker->setObjectName(QStringLiteral("unsavedMarker"));
        marker->setToolTip(QStringLiteral("Unsaved changes"));
        marker->setVisible(unsaved);
        layout->addWidget(marker);
        auto *close = new QPushButton;
        close->setObjectName(QStringLiteral("closeTab"));
        close->setIcon(materialIcon(QStringLiteral("close"), Theme::Workspace::dimText));
        close->setIconSize(QSize(14, 14));
        close->setToolTip(QStringLiteral("Close"));
        close->setCursor(Qt::PointingHandCursor);
        ScreenStyle::setRole(close, ScreenStyle::ButtonRole::Icon);
        layout->addWidget(close);
        // The path is captured by value and the bar is the context object, so the handler needs
        // nothing from the tab itself.
        QObject::connect(close, &QPushButton::clicked, tabs,
                         [tabs, path] { Q_EMIT tabs->closeClicked(path); });
        setAccessibleName(tabTitle(path));
        KeyActivation::install(this, [tabs, path] { Q_EMIT tabs->tabClicked(path); });
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the tab does not count, so a press can be called off by dragging away.
        // The close button is a child that takes its own left clicks, so closing does not also
        // select.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            Q_EMIT m_tabs->tabClicked(m_path);
    }

private:
    QString m_path;
    EditorTabs *m_tabs;
};

} // namespace

EditorTabs::EditorTabs(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("editorTabs"));
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(36);
    auto *strip = new QWidget;
    strip->setObjectName(QStringLiteral("editorTabStrip"));
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // The stretch stays last in the row and keeps the tabs packed to the left.
    m_row->addStretch(1);
    m_scroll = ScreenStyle::transparentScrollArea(strip);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
}

void EditorTabs::setTabs(const QStringList &paths, const QString &selected)
{
    if (paths == m_paths && selected == m_selected)
        return;
    m_paths = paths;
    m_selected = selected;
    for (QWidget *tab : std::as_const(m_tabs)) {
        m_row->removeWidget(tab);
        tab->hide();
        // setTabs may run from within a tab's own click, so the old tab must outlive the event it
        // is still handling; hide takes it off the screen until then.
        tab->deleteLater();
    }
    m_tabs.clear();
    for (const QString &path : paths) {
        auto *tab = new EditorTab(path, path == selected, path == m_unsaved, this);
        // The count of tabs so far is the index just before the stretch: with two tabs placed, the
        // third goes in at 2 and the stretch moves to 3.
        m_row->insertWidget(int(m_tabs.size()), tab);
        m_tabs.append(tab);
    }
    // More tabs than fit: the selected one is scrolled into view once the row is laid out.
    QTimer::singleShot(0, this, [this] {
        // Looked up only when the timer fires, since another setTabs may have replaced the tabs by
        // then.
        if (QWidget *shown = tab(m_selected))
            m_scroll->ensureWidgetVisible(shown, 0, 0);
    });
}

QWidget *EditorTabs::tab(const QString &path) const
{
    for (QWidget *tab : m_tabs) {
        if (tab->property("path").toString() == path)
            return tab;
    }
    return nullptr;
}

void EditorTabs::setUnsaved(const QString &path)
{
    // Kept even when no tab has this path, so that a later setTabs can put the dot on the tab it
    // creates. One path is held at a time: marking another file clears the previous dot.
    m_unsaved = path;
    for (QWidget *tab : std::as_const(m_tabs)) {
        if (auto *marker = tab->findChild<QLabel *>(QStringLiteral("unsavedMarker")))
            marker->setVisible(tab->property("path").toString() == path);
    }
}

QWidget *EditorTabs::unsavedMarker(const QString &path) const
{
    QWidget *owner = tab(path);
    return owner ? owner->findChild<QLabel *>(QStringLiteral("unsavedMarker")) : nullptr;
}

QWidget *EditorTabs::closeButton(const QString &path) const
{
    QWidget *owner = tab(path);
    return owner ? owner->findChild<QPushButton *>(QStringLiteral("closeTab")) : nullptr;
}
