#include "auth_gate.h"

#include "navigator.h"
#include "routes.h"

#include "backend/backend_client.h"

#include <QStackedLayout>

AuthGate::AuthGate(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("authGate"));
    m_layout = new QStackedLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    if (BackendClient *client = BackendClient::instance())
        connect(client, &BackendClient::authStateChanged, this, &AuthGate::scheduleFollow);
    followSession();
}

void AuthGate::scheduleFollow()
{
    // Like a redraw, the switch waits for the event loop: a screen that is itself reacting to
    // the same sign-in or sign-out (and replaces this gate) goes first.
    if (m_followPending)
        return;
    m_followPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_followPending = false;
            // Replaced or popped: no longer a screen of the window.
            if (!parentWidget())
                return;
            // Covered by another screen (the register screen during a sign-up): a home screen
            // built down here would run its opening reads unseen and report their failures over
            // the screen the user is on. The switch waits until the gate is on top again.
            Navigator *navigator = Navigator::of(this);
            if (navigator && navigator->topScreen() != this) {
                m_followWhenShown = true;
                return;
            }
            followSession();
        },
        Qt::QueuedConnection);
}

void AuthGate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_followWhenShown) {
        m_followWhenShown = false;
        followSession();
    }
}

void AuthGate::followSession()
{
    BackendClient *client = BackendClient::instance();
    const bool signedIn = client && client->currentSession().has_value();
    // An event that leaves the choice as it was (a refreshed token) keeps the screen and what
    // the user typed into it.
    if (m_current && signedIn == m_signedIn)
        return;
    m_signedIn = signedIn;
    // Built in place: moving a finished screen under another parent would restyle all of it.
    QWidget *next =
        signedIn ? createRouteScreen(Routes::home, QString(), this) : createSignedOutScreen(this);
    m_layout->addWidget(next);
    m_layout->setCurrentWidget(next);
    if (QWidget *old = m_current) {
        m_layout->removeWidget(old);
        // Gone at once, with its dialogs: what the old screen still has running must find it
        // unmounted, not open a dialog or a notice over the new one.
        Navigator::discard(old);
    }
    m_current = next;
}
