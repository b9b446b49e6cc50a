/*
 * Covers a parent widget with a coloured layer that swallows input while it is shown. The overlay
 * filters its parent's events to keep its size and its place on top, and setActive() moves the
 * keyboard focus in and out.
 */
#include "screens/widgets/blocking_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

BlockingOverlay::BlockingOverlay(const QColor &color, QWidget *content, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    // Without this, mouse events the overlay leaves unhandled would travel on to the parent. The
    // parent must not be null, as it is used directly below.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(content, 0, Qt::AlignCenter);
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void BlockingOverlay::setActive(bool active)
{
    if (active == isVisible())
        return;
    if (active) {
        // Remembered before setFocus() below moves the focus here.
        m_previousFocus = QApplication::focusWidget();
        setGeometry(parentWidget()->rect());
        show();
        raise();
        setFocus(Qt::OtherFocusReason);
    } else {
        hide();
        // Focus goes back only if the old widget still exists and still lies within the parent.
        if (m_previousFocus && parentWidget()->isAncestorOf(m_previousFocus))
            m_previousFocus->setFocus(Qt::OtherFocusReason);
        m_previousFocus = nullptr;
    }
}

bool BlockingOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        // A child added later is stacked on top, so the overlay raises itself again.
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded && isVisible())
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void BlockingOverlay::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_color);
}

void BlockingOverlay::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

bool BlockingOverlay::focusNextPrevChild(bool)
{
    // Reporting the focus as moved ends Tab handling here, so the focus cannot leave for a covered
    // widget.
    return true;
}
