#pragma once

#include <QColor>
#include <QWidget>

// A raised card: a rounded rectangle in one colour with a soft shadow around it, an optional
// outline, and room for the shadow kept free in its margins. Lay the card's content out in it
// as in any widget.
class CardFrame : public QWidget
{
    Q_OBJECT
public:
    explicit CardFrame(const QColor &color, int radius = 12, int shadow = 12,
                       QWidget *parent = nullptr);

    void setColor(const QColor &color);
    void setOutline(const QColor &color, int width = 1);
    QColor outline() const { return m_outline; }

    // The card's own rectangle, without the shadow margin.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QColor m_outline;
    int m_outlineWidth = 0;
    int m_radius;
    int m_shadow;
};
