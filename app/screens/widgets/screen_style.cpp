#include "screens/widgets/screen_style.h"

#include "shell/theme.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

namespace ScreenStyle {

QScrollArea *transparentScrollArea(QWidget *content)
{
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

QString iconButton(int padding, int hoverRadius, const QColor &hover)
{
    return QStringLiteral("QPushButton { border: none; background: transparent; padding: %1px; }"
                          "QPushButton:hover { background: %2; border-radius: %3px; }")
        .arg(padding)
        .arg(css(hover))
        .arg(hoverRadius);
}

QString lineEdit(int radius, const QString &padding, int fontSize)
{
    return QStringLiteral("QLineEdit { background: %1; color: white; border: none; border-radius: "
                          "%2px; padding: %3; font-size: %4px; }")
        .arg(Theme::field.name())
        .arg(radius)
        .arg(padding)
        .arg(fontSize);
}

QString comboBox(const QColor &selection)
{
    return QStringLiteral("QComboBox { background: %1; color: white; border: none; border-radius: "
                          "8px; padding: 6px 12px; font-size: 14px; }"
                          "QComboBox::drop-down { border: none; width: 20px; }"
                          "QComboBox QAbstractItemView { background: %1; color: white; "
                          "selection-background-color: %2; }")
        .arg(Theme::field.name(), css(selection));
}

QString chip(const QString &selector, const QColor &background, const QColor &text,
             int horizontalPadding)
{
    return QStringLiteral("%1 { background: %2; color: %3; border-radius: 14px; padding: 4px %4px;"
                          " font-weight: bold; font-size: 13px; }")
        .arg(selector, css(background), css(text))
        .arg(horizontalPadding);
}

void dimPlaceholder(QWidget *field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::secondaryText);
    field->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QString &style)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
    return label;
}

QFrame *horizontalRule()
{
    auto *rule = new QFrame;
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,60);"));
    return rule;
}

QFrame *filledFrame(const QString &objectName, const QColor &background, int radius)
{
    auto *frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setAttribute(Qt::WA_StyledBackground);
    QString style = QStringLiteral("#%1 { background: %2;").arg(objectName, css(background));
    if (radius > 0)
        style += QStringLiteral(" border-radius: %1px;").arg(radius);
    frame->setStyleSheet(style + QStringLiteral(" }"));
    return frame;
}

} // namespace ScreenStyle
