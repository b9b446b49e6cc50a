/*
 * Builds a dialog's text input as a small column, an optional caption over a line edit, appended
 * to the caller's layout; a second function masks what is typed into such a field.
 */
#include "screens/workspace/captioned_field.h"

#include "screens/widgets/screen_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QLineEdit *addCaptionedField(QVBoxLayout *body, const QString &caption, const QString &hint)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    if (!caption.isEmpty()) {
        QLabel *label = ScreenStyle::plainLabel(caption, QStringLiteral("fieldCaption"));
        label->setProperty("textRole", QStringLiteral("body"));
        column->addWidget(label);
    }
    auto *field = new QLineEdit;
    field->setAccessibleName(caption.isEmpty() ? hint : caption);
    field->setPlaceholderText(hint);
    field->setMinimumWidth(320);
    ScreenStyle::dimPlaceholder(field);
    column->addWidget(field);
    // Makes the column part of body, so its widgets get their parent from the widget that body
    // lays out.
    body->addLayout(column);
    return field;
}

void maskField(QLineEdit *field)
{
    // The style sheet's password character is "•".
    field->setEchoMode(QLineEdit::Password);
}
