#include "screens/widgets/card_frame.h"

#include "shell/theme.h"

#include <QPainter>
#include <QPainterPath>

CardFrame::CardFrame(const QColor &color, int radius, int shadow, QWidget *parent)
    : QWidget(parent), m_color(color), m_radius(radius), m_shadow(shadow)
{
    setContentsMargins(m_shadow, m_shadow / 2, m_shadow, m_shadow * 3 / 2);
    // Around the card, not around its shadow.
    setProperty("drawsOwnFocusRing", true);
}

void CardFrame::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void CardFrame::setOutline(const QColor &color, int width)
{
    m_outline = color;
    m_outlineWidth = width;
    update();
}

QRect CardFrame::cardRect() const
{
    return contentsRect();
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The shadow: faint layers, each a little smaller, offset downwards; they add up to a soft
    // edge that is darkest next to the card.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::cardShadow);
    for (int spread = m_shadow; spread > 0; spread -= 2) {
        painter.drawRoundedRect(
            card.adjusted(-spread / 2.0, -spread / 4.0, spread / 2.0, spread * 1.0),
            m_radius + spread / 2.0, m_radius + spread / 2.0);
    }
    painter.setBrush(m_color);
    if (m_outlineWidth > 0 && m_outline.isValid())
        painter.setPen(QPen(m_outline, m_outlineWidth));
    const qreal inset = m_outlineWidth / 2.0;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
    if (hasFocus()) {
        // The focus ring stands a little outside the card, in the shadow's margin.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::focusRing, 2));
        painter.drawRoundedRect(card.adjusted(-2, -2, 2, 2), m_radius + 2, m_radius + 2);
    }
}
