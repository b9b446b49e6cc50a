/*
 * Builds small widgets and marks them with the object names and dynamic properties that the style
 * sheet selects by. The builders return widgets without a parent, so each belongs to the caller
 * until a layout or parent takes it. setRole() and dimPlaceholder() work on a widget the caller
 * already has.
 */
#include "screens/widgets/screen_style.h"

#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace ScreenStyle {

void setRole(QPushButton *button, ButtonRole role)
{
    const char *name = "primary";
    switch (role) {
    case ButtonRole::Primary:
        break;
    case ButtonRole::Choice:
        name = "choice";
        break;
    case ButtonRole::Danger:
        name = "danger";
        break;
    case ButtonRole::Success:
        name = "success";
        break;
    case ButtonRole::Text:
        name = "text";
        break;
    case ButtonRole::Icon:
        name = "icon";
        break;
    }
    // Qt evaluates property selectors when it polishes a widget, so a role set before the first
    // show takes effect by itself; a later change needs the style polished again.
    button->setProperty("role", QString::fromLatin1(name));
}

QPushButton *iconButton(const QString &objectName, const QIcon &icon, int iconSize,
                        const QString &tip)
{
    auto *button = new QPushButton;
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    setRole(button, ButtonRole::Icon);
    return button;
}

// The scroll area takes ownership of `content` and stretches it to the viewport. Both the viewport
// and the content must leave their background unfilled, or either would hide what lies behind.
QScrollArea *transparentScrollArea(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setProperty("transparent", true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget() turns the content's background filling on.
    content->setAutoFillBackground(false);
    return scroll;
}

void dimPlaceholder(QWidget *field)
{
    // Changing a copy of the field's own palette keeps its other colours as they are.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::secondaryText);
    field->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QString &objectName)
{
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QFrame *horizontalRule()
{
    auto *rule = new QFrame;
    rule->setObjectName(QStringLiteral("horizontalRule"));
    rule->setFixedHeight(1);
    return rule;
}

QFrame *filledFrame(const QString &objectName)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground);
    return frame;
}

} // namespace ScreenStyle
