/*
 * Edits a colour as three separate fractions from 0 to 1: hue, saturation and value. Mouse presses
 * and drags go through pick, while the arrow and page keys change the fractions directly; both end
 * in changed, which rebuilds the colour, repaints and emits the signal. setColour runs the other
 * way, splitting a given colour into fractions without emitting. The marks are drawn from the
 * fractions, not from the colour.
 */
#include "screens/workspace/colour_picker.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int squareHeight = 160;
constexpr int gap = 12;
constexpr int hueHeight = 16;

// Maps a pixel offset to 0 to 1 with the last pixel giving exactly 1: in a height of 160, offset
// 159 gives 159 / 159. Offsets outside are clamped, so a drag past an edge stays at that edge, and
// a length of 1 or less divides by 1 instead of 0.
float fraction(int offset, int length)
{
    return std::clamp(float(offset) / float(std::max(1, length - 1)), 0.0f, 1.0f);
}

} // namespace

ColourPicker::ColourPicker(const QColor &initial, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("colourPicker"));
    setColour(initial);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ColourPicker::setColour(const QColor &colour)
{
    // Kept as given, so the starting colour reads back exactly.
    m_colour = colour.toRgb();
    const QColor hsv = colour.toHsv();
    // A grey has no hue of its own: keep the strip where it was.
    if (hsv.hsvHueF() >= 0)
        m_hue = hsv.hsvHueF();
    m_saturation = hsv.hsvSaturationF();
    m_value = hsv.valueF();
    update();
}

QSize ColourPicker::sizeHint() const
{
    return {280, squareHeight + gap + hueHeight};
}

QRect ColourPicker::squareRect() const
{
    return {0, 0, width(), squareHeight};
}

QRect ColourPicker::hueRect() const
{
    return {0, squareHeight + gap, width(), hueHeight};
}

void ColourPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect square = squareRect();
    QLinearGradient saturation(square.topLeft(), square.topRight());
    saturation.setColorAt(0, Qt::white);
    saturation.setColorAt(1, QColor::fromHsvF(m_hue, 1, 1));
    painter.fillRect(square, saturation);
    QLinearGradient value(square.topLeft(), square.bottomLeft());
    value.setColorAt(0, Qt::transparent);
    value.setColorAt(1, Qt::black);
    // The black fade goes over the white-to-hue fill, so the order of the two fills matters.
    painter.fillRect(square, value);

    const QRect hue = hueRect();
    QLinearGradient hues(hue.topLeft(), hue.topRight());
    for (int step = 0; step <= 6; ++step)
        hues.setColorAt(step / 6.0, QColor::fromHsvF(step == 6 ? 0 : step / 6.0f, 1, 1));
    painter.fillRect(hue, hues);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(colour());
    // The inverse of pick: value 1 lies at the top, hence 1 - m_value.
    const QPointF mark(square.left() + m_saturation * (square.width() - 1),
                       square.top() + (1 - m_value) * (square.height() - 1));
    painter.drawEllipse(mark, 7, 7);
    const QPointF hueMark(hue.left() + m_hue * (hue.width() - 1), hue.center().y());
    painter.setBrush(QColor::fromHsvF(m_hue, 1, 1));
    painter.drawEllipse(hueMark, 8, 8);
}

void ColourPicker::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    // The part under the press keeps control for the whole drag, so sliding from the square onto
    // the strip still changes saturation and value. A press in the gap gives None, and pick then
    // ignores the moves.
    m_dragging = squareRect().contains(position) ? Part::Square
                 : hueRect().contains(position)  ? Part::Hue
                                                 : Part::None;
    pick(position);
}

void ColourPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint());
}

void ColourPicker::pick(const QPoint &position)
{
    if (m_dragging == Part::None)
        return;
    if (m_dragging == Part::Square) {
        const QRect square = squareRect();
        m_saturation = fraction(position.x() - square.left(), square.width());
        m_value = 1 - fraction(position.y() - square.top(), square.height());
    } else {
        // Hue is circular, with 1 the same red as 0, so the right end stops just short of 1.
        m_hue = std::min(fraction(position.x(), width()), 0.9999f);
    }
    changed();
}

void ColourPicker::keyPressEvent(QKeyEvent *event)
{
    const float step = 0.02f;
    const auto nudge = [](float value, float by) { return std::clamp(value + by, 0.0f, 1.0f); };
    switch (event->key()) {
    case Qt::Key_Left:
        m_saturation = nudge(m_saturation, -step);
        break;
    case Qt::Key_Right:
        m_saturation = nudge(m_saturation, step);
        break;
    case Qt::Key_Up:
        m_value = nudge(m_value, step);
        break;
    case Qt::Key_Down:
        m_value = nudge(m_value, -step);
        break;
    case Qt::Key_PageUp:
        m_hue = std::min(nudge(m_hue, step), 0.9999f);
        break;
    case Qt::Key_PageDown:
        m_hue = nudge(m_hue, -step);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    changed();
}

void ColourPicker::changed()
{
    // The hue is not read back from the colour, so it survives a pass through grey or black, where
    // the colour itself no longer holds one.
    m_colour = QColor::fromHsvF(m_hue, m_saturation, m_value).toRgb();
    update();
    Q_EMIT colourChanged(m_colour);
}
