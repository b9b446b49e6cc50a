/*
 * Turns mouse drags into a new width for a neighbouring column and reports it by signal; the bar
 * resizes nothing itself. A left press starts the drag, each move applies the distance since the
 * last one, and the release ends it.
 */
#include "screens/workspace/resize_grip.h"

#include "shell/theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

ResizeGrip::ResizeGrip(Side side, int width, int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_side(side), m_width(width), m_minimum(minimum), m_maximum(maximum)
{
    setFixedWidth(4);
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

// A column on the right grows as the bar goes left: 300 wide, dx = -20 gives 320.
int ResizeGrip::widthAfterDrag(int dx) const
{
    const int changed = m_side == Side::Left ? m_width + dx : m_width - dx;
    return std::clamp(changed, m_minimum, m_maximum);
}

void ResizeGrip::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Global position, because the bar itself moves as the column is resized and local coordinates
    // would shift with it.
    m_lastX = qRound(event->globalPosition().x());
    event->accept();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // Each move counts from the last one, so a drag back from a bound takes effect at once.
    const int x = qRound(event->globalPosition().x());
    const int width = widthAfterDrag(x - m_lastX);
    m_lastX = x;
    event->accept();
    if (width == m_width)
        return;
    // Stored before the signal, so governedWidth() already agrees inside a slot.
    m_width = width;
    Q_EMIT governedWidthChanged(m_width);
}

void ResizeGrip::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    update();
    QWidget::mouseReleaseEvent(event);
}

void ResizeGrip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_dragging || m_hovered ? Theme::blue : Theme::gripLine);
}

void ResizeGrip::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ResizeGrip::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}
