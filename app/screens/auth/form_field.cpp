#include "screens/auth/form_field.h"

#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

FormField::FormField(const QString &icon, const QString &label, bool hidden, QWidget *parent)
    : QFrame(parent), m_lineEdit(new QLineEdit), m_label(label)
{
    // The style sheet's password character is always "•", whatever the platform's would be.
    if (hidden)
        m_lineEdit->setEchoMode(QLineEdit::Password);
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
    // The list drops down as wide as the field, the entries too long for it cut short; the
    // field itself asks for no more width than a short entry needs.
    comboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    comboBox->setMinimumContentsLength(8);
    comboBox->view()->setTextElideMode(Qt::ElideRight);
    comboBox->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    comboBox->view()->window()->installEventFilter(this);
    comboBox->installEventFilter(this);
    build(icon, label, comboBox);
    updateLabel();
}

void FormField::build(const QString &icon, const QString &label, QWidget *input)
{
    // The field's border shows the focus (style sheet, "focused"), not a ring around the input.
    input->setProperty("drawsOwnFocusRing", true);
    setObjectName(QStringLiteral("formField"));
    setAttribute(Qt::WA_StyledBackground);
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
    // One space between a prefix and the text: a line edit keeps 2 pixels before its text, the
    // row gives the rest (the style sheet sets the input's font, Poppins at 15 pixels).
    const int space = QFontMetrics(themeFont(ThemeFont::Poppins, 15)).horizontalAdvance(u' ');
    inputRow->setSpacing(std::max(0, space - 2));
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
    if (m_comboBox && watched == m_comboBox->view()->window() && event->type() == QEvent::Show) {
        auto *popup = static_cast<QWidget *>(watched);
        const QPoint left = mapToGlobal(QPoint(0, 0));
        popup->setGeometry(left.x(), popup->y(), width(), popup->height());
    }
    const bool focusChange = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    if (focusChange && (watched == m_lineEdit || watched == m_comboBox)) {
        // The whole field shows the focus ring, not only the input inside it.
        Theme::restyle(this, "focused", static_cast<QWidget *>(watched)->hasFocus());
        if (m_lineEdit)
            updateLabel();
    }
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
