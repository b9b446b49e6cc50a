#pragma once

#include <QColor>
#include <QString>

class QFrame;
class QLabel;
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
// A push button that is only its icon; pointing at it shows `hover` as a rounded patch.
QString iconButton(int padding, int hoverRadius, const QColor &hover = QColor(255, 255, 255, 30));
// A filled line edit on the field colour; `padding` as a style sheet writes it ("8px 10px").
QString lineEdit(int radius, const QString &padding, int fontSize);
// A filled drop-down on the field colour; `selection` marks the entry under the pointer.
QString comboBox(const QColor &selection);
// A 28 pixel high rounded label with bold text, for the widgets that `selector` picks.
QString chip(const QString &selector, const QColor &background, const QColor &text,
             int horizontalPadding);

// Placeholder text in the theme's secondary text colour.
void dimPlaceholder(QWidget *field);
// A label of plain text with no background of its own; `style` comes before that.
QLabel *plainLabel(const QString &text, const QString &style);
// A one pixel line across, in white at a quarter.
QFrame *horizontalRule();
// A frame that paints `background` (rounded by `radius` when not 0) behind its content; the
// object name is the frame's style sheet selector.
QFrame *filledFrame(const QString &objectName, const QColor &background, int radius = 0);

// A frameless scroll area around `content` that shows what lies behind it, for content on a
// screen's own colour.
QScrollArea *transparentScrollArea(QWidget *content);

// "#RRGGBB" or "rgba(r,g,b,a)" for a style sheet.
QString css(const QColor &color);

} // namespace ScreenStyle
