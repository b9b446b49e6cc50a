/*
 * Keeps the screens of a window in a QStackedWidget, whose last index is the top, and the open
 * dialogs in m_barriers, oldest first. Each dialog sits in a DialogBarrier over the root, and
 * while one is open an application-wide event filter holds keyboard input in the topmost. A dialog
 * leaves by finishing, by being destroyed, or with the screen it was opened from; all three paths
 * clean up m_barriers and end the task showDialog() returned.
 */
#include "navigator.h"

#include "dialog_barrier.h"
#include "routes.h"

#include "core/console.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QWidget>

#include <QCoroSignal>

#include <algorithm>

namespace {

const char navigatorProperty[] = "quelvoNavigator";

// Emits done() once for a dialog: with its result when it finishes, Rejected when it is
// destroyed first. Awaiting this instead of the dialog keeps a coroutine from hanging on a
// dialog that is gone.
class DialogWatch : public QObject
{
    Q_OBJECT
public:
    // Has no parent, so it outlives the dialog and can still report its destruction. A dialog that
    // finishes is destroyed later as well; m_done makes the first report count.
    explicit DialogWatch(QDialog *dialog)
    {
        connect(dialog, &QDialog::finished, this, &DialogWatch::finish);
        connect(dialog, &QObject::destroyed, this, [this] { finish(QDialog::Rejected); });
    }

Q_SIGNALS:
    void done(int result);

private:
    void finish(int result)
    {
        if (m_done)
            return;
        m_done = true;
        // Queued: the awaiting coroutine must not run inside the dialog's destructor.
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT done(result); }, Qt::QueuedConnection);
    }

    bool m_done = false;
};

// The ancestor counts as inside itself. Objects that are not widgets are never inside, so the
// event filter lets their events pass.
bool isInside(const QObject *object, const QWidget *ancestor)
{
    const QWidget *widget = qobject_cast<const QWidget *>(object);
    return widget && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

Navigator::Navigator(QStackedWidget *stack, QWidget *root)
    : QObject(root), m_stack(stack), m_root(root)
{
    root->setProperty(navigatorProperty, QVariant::fromValue(static_cast<QObject *>(this)));
}

Navigator::~Navigator()
{
    qApp->removeEventFilter(this);
}

// Walks up the parents to the root that carries the property. Dialogs are found too, because their
// barrier is a child of the root; a discarded screen has no parent left and gets nullptr.
Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(navigatorProperty);
        if (value.isValid())
            return qobject_cast<Navigator *>(value.value<QObject *>());
    }
    return nullptr;
}

void Navigator::push(QWidget *screen)
{
    if (!screen)
        return;
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    // An open dialog keeps the focus when the screen below it changes.
    if (!topDialog())
        screen->setFocus();
    Q_EMIT topScreenChanged();
}

void Navigator::replace(QWidget *screen)
{
    if (!screen)
        return;
    // Read before the new screen is added, which then becomes the top itself. With A and B
    // stacked, replacing by C goes A B C, then A C, so A never flashes up in between.
    QWidget *old = topScreen();
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    if (!topDialog())
        screen->setFocus();
    if (old)
        removeScreen(old);
    Q_EMIT topScreenChanged();
}

void Navigator::pushNamed(const QString &route, const QString &argument)
{
    if (QWidget *screen = createRouteScreen(route, argument, m_stack))
        push(screen);
    else
        consoleLine(QStringLiteral("Could not find a route named \"%1\"").arg(route));
}

void Navigator::replaceNamed(const QString &route, const QString &argument)
{
    if (QWidget *screen = createRouteScreen(route, argument, m_stack))
        replace(screen);
    else
        consoleLine(QStringLiteral("Could not find a route named \"%1\"").arg(route));
}

void Navigator::pop()
{
    if (QDialog *dialog = topDialog()) {
        dialog->reject();
        return;
    }
    if (m_stack->count() <= 1)
        return;
    removeScreen(topScreen());
    // The screen below is now the last: of three screens two remain, and index 1 becomes current.
    m_stack->setCurrentIndex(m_stack->count() - 1);
    if (QWidget *top = topScreen())
        top->setFocus();
    Q_EMIT topScreenChanged();
}

QCoro::Task<int> Navigator::showDialog(QDialog *dialog, bool dismissible, QWidget *owner)
{
    if (!dialog)
        co_return QDialog::Rejected;
    auto *barrier = new DialogBarrier(dialog, dismissible, owner, m_root);
    m_barriers.append(barrier);
    // The filter sees every event of the application, so it is installed with the first dialog and
    // removed with the last.
    if (m_barriers.size() == 1)
        qApp->installEventFilter(this);
    QPointer<DialogBarrier> guard(barrier);
    connect(dialog, &QDialog::finished, this, [this, guard] {
        if (guard)
            dialogClosed(guard);
    });
    // Destroyed without closing (its barrier or the window is going): only forget it.
    connect(dialog, &QObject::destroyed, this, [this] {
        // By now the object is no longer a QDialog, so dialog() gives nullptr for its barrier and
        // the entry goes.
        m_barriers.removeIf([](const QPointer<DialogBarrier> &b) { return !b || !b->dialog(); });
        if (m_barriers.isEmpty())
            qApp->removeEventFilter(this);
        Q_EMIT dialogsChanged();
    });

    // Connected before the dialog opens, so that a result given while it opens is not missed.
    auto *watch = new DialogWatch(dialog);
    barrier->show();
    barrier->raise();
    dialog->open();
    // Once more after opening, when the dialog's size hint reflects its shown state.
    barrier->place();
    if (QWidget *first = dialog->focusWidget() ? dialog->focusWidget() : dialog->nextInFocusChain();
        first && dialog->isAncestorOf(first))
        first->setFocus(Qt::PopupFocusReason);
    else
        dialog->setFocus(Qt::PopupFocusReason);
    Q_EMIT dialogsChanged();

    const int result = co_await qCoro(watch, &DialogWatch::done);
    // The navigator may have been destroyed during the wait, so nothing from here on touches its
    // members.
    watch->deleteLater();
    co_return result;
}

QWidget *Navigator::topScreen() const
{
    const int count = m_stack->count();
    return count > 0 ? m_stack->widget(count - 1) : nullptr;
}

int Navigator::screenCount() const
{
    return m_stack->count();
}

QDialog *Navigator::topDialog() const
{
    // From the newest down, passing over barriers whose dialog is already being destroyed.
    for (qsizetype i = m_barriers.size() - 1; i >= 0; --i) {
        if (m_barriers[i] && m_barriers[i]->dialog())
            return m_barriers[i]->dialog();
    }
    return nullptr;
}

int Navigator::dialogCount() const
{
    int count = 0;
    for (const auto &barrier : m_barriers)
        count += barrier && barrier->dialog();
    return count;
}

bool Navigator::eventFilter(QObject *watched, QEvent *event)
{
    // Keyboard input stays in the top dialog: the screens below it get no keys and no focus.
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride && type != QEvent::FocusIn)
        return false;
    QDialog *dialog = topDialog();
    // Widgets outside the root keep their input; within it, dialogs below the top one are shut out
    // like the screens.
    if (!dialog || !isInside(watched, m_root) || isInside(watched, dialog))
        return false;
    if (type == QEvent::FocusIn) {
        // A FocusIn reports a change that has already happened, so it cannot be refused: it is let
        // through and the focus is handed back to the dialog afterwards.
        QMetaObject::invokeMethod(
            dialog,
            [dialog = QPointer<QDialog>(dialog)] {
                if (dialog)
                    dialog->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
        return false;
    }
    return true;
}

void Navigator::removeScreen(QWidget *screen)
{
    // removeWidget() leaves the stack as the screen's parent, so discard() can still find the
    // navigator through it.
    m_stack->removeWidget(screen);
    discard(screen);
}

void Navigator::discard(QWidget *screen)
{
    if (!screen)
        return;
    // Must come before setParent(nullptr), after which of() no longer finds the navigator.
    if (Navigator *navigator = of(screen))
        navigator->closeDialogsOf(screen);
    screen->hide();
    // Out of the window at once, so that work it started finds it gone (no navigator, no
    // notice, no dialog over the next screen); deleted later because it may be the sender of
    // the signal that led here.
    screen->setParent(nullptr);
    screen->deleteLater();
}

void Navigator::closeDialogsOf(const QWidget *screen)
{
    // Its own dialogs, and those opened from inside them.
    QList<DialogBarrier *> owned;
    // One pass is enough, as an outer dialog stands before those opened from it. If the screen
    // opened A and A opened B, A matches the screen and B matches A's barrier; B's own barrier
    // hangs on the root, not in A.
    for (const QPointer<DialogBarrier> &barrier : std::as_const(m_barriers)) {
        if (!barrier)
            continue;
        const bool fromOwned = std::any_of(owned.cbegin(), owned.cend(), [&](DialogBarrier *outer) {
            return barrier->isOwnedBy(outer);
        });
        if (fromOwned || barrier->isOwnedBy(screen))
            owned.append(barrier);
    }
    if (owned.isEmpty())
        return;
    // Dropped in a second loop because dropBarrier() changes m_barriers. These dialogs never emit
    // finished, so their DialogWatch reports Rejected when they are destroyed.
    for (DialogBarrier *barrier : std::as_const(owned))
        dropBarrier(barrier);
    afterDialogsClosed();
}

void Navigator::dialogClosed(DialogBarrier *barrier)
{
    // A barrier dropped earlier, with its screen, needs no second clean-up.
    if (!m_barriers.contains(barrier))
        return;
    dropBarrier(barrier);
    afterDialogsClosed();
}

void Navigator::dropBarrier(DialogBarrier *barrier)
{
    m_barriers.removeAll(barrier);
    m_barriers.removeAll(nullptr);
    barrier->hide();
    // The dialog lives in the barrier and goes with it.
    barrier->deleteLater();
}

void Navigator::afterDialogsClosed()
{
    if (m_barriers.isEmpty())
        qApp->removeEventFilter(this);
    // Focus returns to the next dialog down, or to the top screen when none is left.
    if (QDialog *dialog = topDialog())
        dialog->setFocus(Qt::OtherFocusReason);
    else if (QWidget *top = topScreen())
        top->setFocus(Qt::OtherFocusReason);
    Q_EMIT dialogsChanged();
}

#include "navigator.moc"
