#include "screens/workspace/captioned_field.h"

#include "screens/widgets/screen_style.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

QLineEdit *addCaptionedField(QVBoxLayout *body, const QString &caption, const QString &hint)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    if (!caption.isEmpty())
        column->addWidget(ScreenStyle::plainLabel(
            caption, QStringLiteral("color: rgba(255,255,255,220); font-size: 14px;")));
    auto *field = new QLineEdit;
    field->setAccessibleName(caption.isEmpty() ? hint : caption);
    field->setPlaceholderText(hint);
    field->setMinimumWidth(320);
    field->setStyleSheet(ScreenStyle::lineEdit(6, QStringLiteral("8px 10px"), 15));
    ScreenStyle::dimPlaceholder(field);
    column->addWidget(field);
    body->addLayout(column);
    return field;
}

void maskField(QLineEdit *field)
{
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(field->styleSheet() +
                         QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                             .arg(QChar(0x2022).unicode()));
}
