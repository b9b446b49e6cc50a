/*
 * Draws a rounded frame around the focused widget of one window, as an overlay child of that
 * window. An application-wide event filter notes whether the keyboard or the mouse was used last
 * and which events may have moved the focus or the widget. Each of these only schedules place(),
 * which reads the current state afresh and then shows, moves or hides the overlay.
 */
#include "focus_ring.h"

#include "theme.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int ringWidth = 2;
constexpr int ringGap = 1;
constexpr int ringRadius = 6;
constexpr int ringMargin = ringWidth + ringGap;

} // namespace

FocusRing::FocusRing(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("focusRing"));
    // The overlay lies above the widget it frames, so clicks must pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
    qApp->installEventFilter(this);
}

FocusRing::~FocusRing()
{
    qApp->removeEventFilter(this);
}

QWidget *FocusRing::target() const
{
    return isVisible() ? m_target.data() : nullptr;
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!m_keyboard) {
            m_keyboard = true;
            schedulePlace();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboard) {
            m_keyboard = false;
            schedulePlace();
        }
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        schedulePlace();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide: {
        // The focused widget or one around it moved (a scroll, a layout, a dialog opening).
        auto *widget = qobject_cast<QWidget *>(watched);
        // The ring's own moves are left out, or placing it could schedule the next placing.
        if (m_target && widget && widget != this &&
            (widget == m_target || widget->isAncestorOf(m_target)))
            schedulePlace();
        break;
    }
    default:
        break;
    }
    return false;
}

void FocusRing::schedulePlace()
{
    // A burst of events, such as FocusOut, FocusIn and several moves, leads to one placing.
    if (m_placeScheduled)
        return;
    m_placeScheduled = true;
    // After the event: the focus and the geometry have settled by then.
    QTimer::singleShot(0, this, [this] {
        m_placeScheduled = false;
        place();
    });
}

void FocusRing::place()
{
    QWidget *window = parentWidget();
    QWidget *focused = QApplication::focusWidget();
    // Kept even when no ring is wanted, so that a later Show or Move of this widget is still
    // noticed; target() checks visibility for that reason.
    m_target = focused;
    const bool wanted = m_keyboard && focused && focused != this && window->isAncestorOf(focused) &&
                        focused->isVisible() && !focused->property("drawsOwnFocusRing").toBool();
    if (!wanted) {
        hide();
        return;
    }
    // The part of the widget inside every widget around it, in the window's coordinates.
    QRect shown(focused->mapTo(window, QPoint(0, 0)), focused->size());
    // A 40 pixel high field at y = 80 in a viewport 100 high keeps only its upper 20 pixels.
    for (QWidget *outer = focused->parentWidget(); outer && outer != window;
         outer = outer->parentWidget())
        shown &= QRect(outer->mapTo(window, QPoint(0, 0)), outer->size());
    if (shown.isEmpty()) {
        hide();
        return;
    }
    // Grown by 3 pixels on each side, 2 for the ring and 1 for the gap, but never past the
    // window's edge.
    setGeometry(shown.adjusted(-ringMargin, -ringMargin, ringMargin, ringMargin) & window->rect());
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::focusRing, ringWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on its path, so half its width inward keeps the whole stroke inside the
    // overlay.
    const qreal half = ringWidth / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), ringRadius,
                            ringRadius);
}
