#pragma once

#include <QColor>
#include <QWidget>

// A hue, saturation and value picker without transparency or value labels: a saturation/value
// square over a hue strip. From the keyboard: Left and Right move the saturation, Up and Down
// the value, Page Up and Page Down the hue.
class ColourPicker : public QWidget
{
    Q_OBJECT
public:
    explicit ColourPicker(const QColor &initial, QWidget *parent = nullptr);

    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

    QSize sizeHint() const override;

Q_SIGNALS:
    void colourChanged(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    enum class Part { None, Square, Hue };
    QRect squareRect() const;
    QRect hueRect() const;
    void pick(const QPoint &position);
    void changed();

    QColor m_colour;
    float m_hue = 0;
    float m_saturation = 0;
    float m_value = 0;
    Part m_dragging = Part::None;
};
