#include "screens/auth/auth_card.h"

#include "core/errors.h"
#include "screens/auth/form_field.h"
#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/card_frame.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int cardWidth = 400;
} // namespace

AuthCard::AuthCard(QWidget *screen, const QString &objectName, const QString &title)
{
    screen->setObjectName(objectName);
    screen->setAttribute(Qt::WA_StyledBackground);

    // The card scrolls when the window is lower than it.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    m_card = new CardFrame(Theme::authCard, 16, 16);
    m_card->setObjectName(QStringLiteral("authCard"));
    // The shadow margins are outside the card's 400.
    const QMargins margins = m_card->contentsMargins();
    m_card->setFixedWidth(cardWidth + margins.left() + margins.right());
    pageLayout->addWidget(m_card, 0, Qt::AlignCenter);
    auto *scroll = ScreenStyle::transparentScrollArea(page);

    auto *screenLayout = new QVBoxLayout(screen);
    screenLayout->setContentsMargins(0, 0, 0, 0);
    screenLayout->addWidget(scroll);

    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(24, 28, 24, 20);
    inner->setSpacing(12);
    QVBoxLayout *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(margins);
    cardLayout->addLayout(inner);
    m_layout = inner;

    auto *titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("authTitle"));
    titleLabel->setFont(themeFont(ThemeFont::Poppins, 28, QFont::Bold));
    titleLabel->setAlignment(Qt::AlignCenter);
    m_layout->addWidget(titleLabel);
    m_layout->addSpacing(8);
}

FormField *AuthCard::addField(FormField *field)
{
    m_layout->addWidget(field);
    return field;
}

void AuthCard::addErrorLine()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("authError"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    m_layout->addWidget(label);
    m_error = label;
}

QPushButton *AuthCard::addActionButton(const QString &text)
{
    auto *stack = new QStackedWidget;
    stack->setFixedHeight(48);
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("authAction"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    stack->addWidget(button);
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->addWidget(new BusyIndicator(Theme::loginBlue, 36), 0, Qt::AlignCenter);
    stack->addWidget(busyPage);
    m_layout->addSpacing(8);
    m_layout->addWidget(stack);
    m_action = stack;
    return button;
}

QPushButton *AuthCard::addLink(const QString &text)
{
    auto *link = new QPushButton(text);
    link->setObjectName(QStringLiteral("authLink"));
    link->setCursor(Qt::PointingHandCursor);
    m_layout->addWidget(link, 0, Qt::AlignCenter);
    return link;
}

void AuthCard::setBusy(bool busy)
{
    m_busy = busy;
    m_action->setCurrentIndex(busy ? 1 : 0);
}

QString AuthCard::errorMessage() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void AuthCard::setErrorMessage(const QString &message)
{
    m_error->setText(message);
    m_error->setHidden(message.isEmpty());
}

QString AuthCard::failureMessage(const std::exception &error)
{
    if (const auto *refusal = dynamic_cast<const AuthFailure *>(&error))
        return refusal->message;
    return QStringLiteral("An unexpected error occurred");
}
