/*
 * Builds the shared frame of the account screens on a widget the caller supplies, then lets the
 * caller stack fields, an error line, an action button and a link in it. Parts appear from top to
 * bottom in the order of the add calls. The error and busy setters work on widgets made by
 * addErrorLine and addActionButton, so those calls come first. An event filter on the screen turns
 * Enter into a button press.
 */
#include "screens/auth/auth_card.h"

#include "core/errors.h"
#include "screens/auth/form_field.h"
#include "screens/widgets/busy_indicator.h"
#include "screens/widgets/card_frame.h"
#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int cardWidth = 400;

// Enter submits the form: in a field (or the country list) it presses the action button, on a
// focused button (the action, the link) that button. Space on a button is the button's own.
class EnterSubmits : public QObject
{
public:
    // Being a child of the screen, the filter lives exactly as long as the widget it watches.
    EnterSubmits(QWidget *screen, QPushButton *action) : QObject(screen), m_action(action) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // A focused push button wins, so Enter on the link follows the link; with the focus
        // anywhere else, the action button is used.
        auto *focused = qobject_cast<QPushButton *>(QApplication::focusWidget());
        QPushButton *pressed = focused ? focused : m_action.data();
        // While busy the action button is hidden behind the progress indicator.
        if (pressed && pressed->isVisible() && pressed->isEnabled())
            pressed->click();
        // Enter is consumed even when no button could be pressed, so during a request it neither
        // submits again nor travels on to a parent widget.
        return true;
    }

private:
    // Becomes null if the button is destroyed before the screen, which the filter checks before
    // pressing.
    QPointer<QPushButton> m_action;
};

} // namespace

AuthCard::AuthCard(QWidget *screen, const QString &objectName, const QString &title)
    : m_screen(screen)
{
    screen->setObjectName(objectName);
    // A plain QWidget subclass paints a style sheet background only with this attribute set.
    screen->setAttribute(Qt::WA_StyledBackground);

    // The card scrolls when the window is lower than it.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 16, 16, 16);
    m_card = new CardFrame(Theme::authCard, 16, 16);
    m_card->setObjectName(QStringLiteral("authCard"));
    // The shadow margins are outside the card's 400.
    const QMargins margins = m_card->contentsMargins();
    // With side margins of 20 each, for example, the frame gets 440 so that the card itself still
    // measures 400.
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
    // Plain text shows any markup in a message literally instead of rendering it.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->hide();
    m_layout->addWidget(label);
    m_error = label;
}

QPushButton *AuthCard::addActionButton(const QString &text)
{
    auto *stack = new QStackedWidget;
    // The fixed height keeps the card from shifting when the button and the indicator swap places.
    stack->setFixedHeight(48);
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("authAction"));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(48);
    // Page 0 is the button and page 1 the indicator; setBusy selects them by these indexes, so the
    // order of adding matters.
    stack->addWidget(button);
    auto *busyPage = new QWidget;
    auto *busyLayout = new QVBoxLayout(busyPage);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    busyLayout->addWidget(new BusyIndicator(Theme::loginBlue, 36), 0, Qt::AlignCenter);
    stack->addWidget(busyPage);
    m_layout->addSpacing(8);
    m_layout->addWidget(stack);
    m_action = stack;
    // Installed on the screen, not on each field: key presses that a child leaves unhandled travel
    // up to it, so fields added later are covered too.
    m_screen->installEventFilter(new EnterSubmits(m_screen, button));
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
    // isHidden reflects only the label's own hidden state, so a message is still reported while
    // the whole screen is not showing.
    return m_error->isHidden() ? QString() : m_error->text();
}

void AuthCard::setErrorMessage(const QString &message)
{
    m_error->setText(message);
    m_error->setHidden(message.isEmpty());
}

QString AuthCard::failureMessage(const std::exception &error)
{
    // Only an AuthFailure carries text meant for the user; the details of other exceptions stay
    // off the card.
    if (const auto *refusal = dynamic_cast<const AuthFailure *>(&error))
        return refusal->message;
    return QStringLiteral("An unexpected error occurred");
}
