#pragma once

#include <QString>

class QFrame;
class QLabel;
class QIcon;
class QPushButton;
class QScrollArea;
class QWidget;

// Widgets that several screens build the same way. Their look comes from the theme's style sheet,
// through the object names and properties set here.
namespace ScreenStyle {

// What a push button is for; the style sheet draws each kind its own way.
enum class ButtonRole {
    Primary, // filled blue
    Choice,  // filled blue, taller: one of several options stacked in a dialog
    Danger,  // filled red
    Success, // filled green
    Text,    // only its text, amber
    Icon,    // only its icon; pointing at it shows a rounded patch
};
void setRole(QPushButton *button, ButtonRole role);
// An icon-only button: the tip is its tooltip and its accessible name.
QPushButton *iconButton(const QString &objectName, const QIcon &icon, int iconSize,
                        const QString &tip);

// Placeholder text in the theme's secondary text colour.
void dimPlaceholder(QWidget *field);
// A label of plain text; the style sheet finds it by `objectName`.
QLabel *plainLabel(const QString &text, const QString &objectName);
// A one pixel line across.
QFrame *horizontalRule();
// A frame that paints its background from the style sheet, which finds it by `objectName`.
QFrame *filledFrame(const QString &objectName);

// A frameless scroll area around `content` that shows what lies behind it, for content on a
// screen's own colour.
QScrollArea *transparentScrollArea(QWidget *content);

} // namespace ScreenStyle
