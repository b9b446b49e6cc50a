/*
 * Sets up the window's root widget: the screen stack fills it without margins, the navigator is
 * given that stack, and the first screen enters through the navigator.
 */
#include "app_shell.h"

#include "auth_gate.h"
#include "button_keys.h"
#include "focus_ring.h"
#include "navigator.h"
#include "notice_bar.h"
#include "theme.h"

#include <QStackedWidget>
#include <QVBoxLayout>

QString AppShell::title()
{
    return QStringLiteral("Quelvo");
}

AppShell::AppShell(QWidget *firstScreen, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appShell"));
    setWindowTitle(title());
    // A plain QWidget child paints no background by itself; this fills it with the palette's
    // Window colour set below.
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Theme::background);
    setPalette(palette);

    m_stack = new QStackedWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_navigator = new Navigator(m_stack, this);
    m_notice = new NoticeBar(this);
    new FocusRing(this);
    new ButtonKeys(this);
    // Comes last, once the navigator and the notice bar exist. An AuthGate is created only when no
    // screen was passed.
    m_navigator->push(firstScreen ? firstScreen : new AuthGate(m_stack));
}

AppShell::~AppShell() = default;

AppShell *AppShell::of(const QWidget *widget)
{
    // Starts with the widget itself, so a shell finds itself; a null widget skips the loop. Parent
    // links continue across window borders.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *shell = qobject_cast<AppShell *>(const_cast<QWidget *>(w)))
            return shell;
    }
    return nullptr;
}
