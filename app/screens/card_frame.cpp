/*
 * Paints a rounded, filled card with an optional outline over a soft shadow. The contents margins
 * keep room for the shadow, and the card fills what they leave.
 */
#include "screens/card_frame.h"

#include <QPainter>
#include <QPainterPath>

CardFrame::CardFrame(const QColor &color, int radius, int shadow, QWidget *parent)
    : QWidget(parent), m_color(color), m_radius(radius), m_shadow(shadow)
{
    setContentsMargins(m_shadow, m_shadow / 2, m_shadow, m_shadow * 3 / 2);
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
    // The shadow: layers of faint black, each a little larger, offset downwards.
    painter.setPen(Qt::NoPen);
    for (int i = m_shadow; i > 0; i -= 2) {
        const qreal spread = i;
        // Outer layers are drawn first and faintest. With a shadow of 8, i runs 8, 6, 4, 2 and the
        // alpha 2, 4, 7, 9; the layers overlap, so the shade deepens towards the card.
        QColor shade(0, 0, 0, std::max(2, 40 * (m_shadow - i + 2) / (m_shadow * m_shadow / 2 + 1)));
        painter.setBrush(shade);
        painter.drawRoundedRect(card.adjusted(-spread / 2, -spread / 4, spread / 2, spread),
                                m_radius + spread / 2, m_radius + spread / 2);
    }
    painter.setBrush(m_color);
    if (m_outlineWidth > 0 && m_outline.isValid())
        painter.setPen(QPen(m_outline, m_outlineWidth));
    // A pen stroke is centred on its path, so half its width is taken off to keep the outline
    // inside the card.
    const qreal inset = m_outlineWidth / 2.0;
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), m_radius, m_radius);
}
