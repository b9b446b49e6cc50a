/*
 * Draws a three-quarter arc that turns once a second. The looping animation supplies the current
 * angle, each new value asks for a repaint, and paintEvent() reads the angle back. The show and
 * hide events start and stop the animation.
 */
#include "screens/widgets/busy_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

BusyIndicator::BusyIndicator(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent), m_color(color), m_diameter(diameter),
      m_animation(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 0 and 360 degrees look the same, so the endless loop has no visible jump.
    m_animation->setStartValue(0);
    m_animation->setEndValue(360);
    m_animation->setDuration(1000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize BusyIndicator::sizeHint() const
{
    return {m_diameter, m_diameter};
}

void BusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen straddles the circle's line, so the circle is smaller by one stroke. At 36 pixels
    // the stroke is 4 and the side 32, starting at 2; at 20 pixels the minimum of 3 applies.
    const int stroke = std::max(3, m_diameter / 9);
    const int side = std::min(width(), height()) - stroke;
    const QRectF circle((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPen pen(m_color, stroke, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Negating the angle turns the arc clockwise: at 90 it starts at -1440 sixteenths, which is
    // six o'clock.
    const int angle = m_animation->currentValue().toInt();
    // Qt counts angles in sixteenths of a degree, counter-clockwise.
    painter.drawArc(circle, -angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent *event)
{
    m_animation->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent *event)
{
    m_animation->stop();
    QWidget::hideEvent(event);
}
