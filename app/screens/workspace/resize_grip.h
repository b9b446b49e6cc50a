#pragma once

#include <QWidget>

// A thin vertical bar between two columns that resizes one of them when dragged. The width it
// governs grows with a drag to the right (the column on its left) or to the left (the column on
// its right), and stays within its bounds.
class ResizeGrip : public QWidget
{
    Q_OBJECT
public:
    enum class Side { Left, Right };

    ResizeGrip(Side side, int width, int minimum, int maximum, QWidget *parent = nullptr);

    int governedWidth() const { return m_width; }
    // The width after a drag by dx pixels, kept within the bounds.
    int widthAfterDrag(int dx) const;

Q_SIGNALS:
    void governedWidthChanged(int width);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Side m_side;
    int m_width;
    int m_minimum;
    int m_maximum;
    bool m_dragging = false;
    bool m_hovered = false;
    int m_lastX = 0;
};
