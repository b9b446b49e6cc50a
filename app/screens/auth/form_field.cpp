#include "screens/auth/form_field.h"

#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
const QString bullet = QString(QChar(0x2022));
} // namespace

FormField::FormField(const QString &icon, const QString &label, bool hidden, QWidget *parent)
    : QFrame(parent), m_lineEdit(new QLineEdit), m_label(label)
{
    if (hidden) {
        m_lineEdit->setEchoMode(QLineEdit::Password);
        // The password character of the style differs between platforms; here it is always "•".
        m_lineEdit->setStyleSheet(
            QStringLiteral("lineedit-password-character: %1;").arg(bullet.at(0).unicode()));
    }
    m_lineEdit->setAccessibleName(label);
    ScreenStyle::dimPlaceholder(m_lineEdit);
    build(icon, label, m_lineEdit);
    m_lineEdit->installEventFilter(this);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FormField::updateLabel);
    updateLabel();
}

FormField::FormField(const QString &icon, const QString &label, QComboBox *comboBox,
                     QWidget *parent)
    : QFrame(parent), m_comboBox(comboBox), m_label(label)
{
    comboBox->setAccessibleName(label);
    build(icon, label, comboBox);
    updateLabel();
}

void FormField::build(const QString &icon, const QString &label, QWidget *input)
{
    setObjectName(QStringLiteral("formField"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#formField { background: %1; border-radius: 8px; }"
                       "#formField QLabel { background: transparent; }"
                       "#formFieldCaption { color: rgba(255,255,255,179); font-size: 12px; }"
                       "#formFieldPrefix { color: white; font-size: 15px; }"
                       "QLineEdit { background: transparent; border: none; color: white; "
                       "font-size: 15px; padding: 2px 0; }"
                       "QComboBox { background: transparent; border: none; color: white; "
                       "font-size: 15px; padding: 2px 0; }"
                       "QComboBox::drop-down { border: none; width: 24px; }"
                       "QComboBox QAbstractItemView { background: #34495E; color: white; "
                       "selection-background-color: #2196F3; }")
            .arg(Theme::field.name()));
    setMinimumHeight(56);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(materialIcon(icon, Theme::secondaryText).pixmap(22, 22));
    iconLabel->setFixedSize(22, 22);
    row->addWidget(iconLabel, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    m_caption = new QLabel(label);
    m_caption->setObjectName(QStringLiteral("formFieldCaption"));
    column->addWidget(m_caption);
    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(4);
    m_prefix = new QLabel;
    m_prefix->setObjectName(QStringLiteral("formFieldPrefix"));
    m_prefix->hide();
    inputRow->addWidget(m_prefix);
    inputRow->addWidget(input, 1);
    column->addLayout(inputRow);
    row->addLayout(column, 1);
}

QString FormField::label() const
{
    return m_label;
}

QString FormField::text() const
{
    if (m_lineEdit)
        return m_lineEdit->text();
    return m_comboBox ? m_comboBox->currentText() : QString();
}

void FormField::setPrefix(const QString &prefix)
{
    m_prefix->setText(prefix);
    updateLabel();
}

QString FormField::prefix() const
{
    return m_prefix->text();
}

bool FormField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lineEdit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        updateLabel();
    return QFrame::eventFilter(watched, event);
}

void FormField::updateLabel()
{
    // A fixed prefix is shown only with the label floated, so that it never stands alone.
    const bool floating = m_comboBox || !m_prefix->text().isEmpty() || m_lineEdit->hasFocus() ||
                          !m_lineEdit->text().isEmpty();
    m_caption->setVisible(floating);
    m_prefix->setVisible(!m_prefix->text().isEmpty());
    if (m_lineEdit)
        m_lineEdit->setPlaceholderText(floating ? QString() : m_label);
}
