#pragma once

#include <QColor>
#include <QString>

class QScrollArea;
class QWidget;

// Colours and button looks that several screens share.
namespace ScreenStyle {

inline const QColor blue{0x21, 0x96, 0xF3};      // chips, avatar, "Create", "Upgrade Plan"
inline const QColor loginBlue{0x0E, 0x63, 0x9C}; // the login and register buttons
inline const QColor red{0xF4, 0x43, 0x36};
inline const QColor green{0x4C, 0xAF, 0x50};
inline const QColor amber{0xFF, 0xA0, 0x00};
inline const QColor panel{0x2C, 0x3E, 0x50};    // dialogs
inline const QColor lightRed{0xFF, 0x8A, 0x80}; // error messages on the cards

// A filled, rounded push button.
QString filledButton(const QColor &background, const QColor &text = Qt::white, int radius = 4);
// A push button that is only its text.
QString textButton(const QColor &text);

// A frameless scroll area around `content` that shows what lies behind it, for content on a
// screen's own colour.
QScrollArea *transparentScrollArea(QWidget *content);

// "#RRGGBB" or "rgba(r,g,b,a)" for a style sheet.
QString css(const QColor &color);

} // namespace ScreenStyle
