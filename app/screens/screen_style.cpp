/*
 * Makes style sheet text and a see-through scroll area for the screens. Both button functions turn
 * their colours into text with css() and return a complete sheet that includes the hover and
 * disabled looks.
 */
#include "screens/screen_style.h"

#include <QScrollArea>

namespace ScreenStyle {

QScrollArea *transparentScrollArea(QWidget *content)
{
    // Created without a parent, so the caller must place it in a layout or give it one.
    // setWidget() below hands it the ownership of the content.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the content's background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

QString css(const QColor &color)
{
    // An opaque 0x21, 0x96, 0xF3 becomes "#2196f3"; white with alpha 30 becomes
    // "rgba(255,255,255,30)", the alpha staying on the 0 to 255 scale.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString filledButton(const QColor &background, const QColor &text, int radius)
{
    // Each arg() call fills the lowest markers still open: the first takes %1 and %2, the radius
    // %3, the last %4 and %5. The calls must keep that order.
    return QStringLiteral(
               "QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
               " padding: 8px 16px; font-weight: bold; }"
               "QPushButton:hover { background: %4; }"
               "QPushButton:pressed { background: %5; }"
               "QPushButton:disabled { background: rgba(255,255,255,30); color: "
               "rgba(255,255,255,90); }")
        .arg(css(background), css(text))
        .arg(radius)
        .arg(css(background.lighter(112)), css(background.darker(115)));
}

QString textButton(const QColor &text)
{
    return QStringLiteral(
               "QPushButton { background: transparent; color: %1; border: none; padding: 8px 12px; "
               "}"
               "QPushButton:hover { background: rgba(255,255,255,20); border-radius: 4px; }"
               "QPushButton:disabled { color: rgba(255,255,255,90); }")
        .arg(css(text));
}

} // namespace ScreenStyle
