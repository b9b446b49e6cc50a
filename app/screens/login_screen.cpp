/*
 * Lays out the sign-in card and runs one sign-in at a time as a coroutine. The button starts
 * signIn(), which sets the busy state, waits for AccountService, then either replaces this screen
 * with HomeScreen or puts a message on the card. The screen may be destroyed during the wait, so a
 * guarded pointer is checked before members are touched again.
 */
#include "screens/login_screen.h"

#include "backend/account_service.h"
#include "core/errors.h"
#include "screens/auth_card.h"
#include "screens/form_field.h"
#include "screens/home_screen.h"
#include "screens/register_screen.h"
#include "shell/navigator.h"
#include "shell/notice.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

LoginScreen::LoginScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginScreen"));
    AuthCard card(this, QStringLiteral("Login to Quelvo"));
    m_email = card.addField(new FormField(QStringLiteral("email"), QStringLiteral("Email")));
    m_password = card.addField(new FormField(QStringLiteral("lock"), QStringLiteral("Password"), true));
    m_error = card.addErrorLabel();
    m_action = card.addActionButton(QStringLiteral("Login"), &m_loginButton);
    QPushButton *registerLink = card.addLink(QStringLiteral("Don\u2019t have an account? Register"));

    connect(m_loginButton, &QPushButton::clicked, this, [this] { signIn(); });
    connect(registerLink, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(new RegisterScreen);
    });
}

LoginScreen::~LoginScreen() = default;

QString LoginScreen::errorMessage() const
{
    // The label's hidden flag decides, not its visibility on screen, so the answer also holds
    // before the window is shown.
    return m_error->isHidden() ? QString() : m_error->text();
}

QCoro::Task<> LoginScreen::signIn()
{
    // A second click during a running attempt ends here, before it can disturb that attempt's
    // state.
    if (m_busy)
        co_return;
    QPointer<LoginScreen> self(this);
    setBusy(true);
    // Removes the message of the previous attempt while the new one runs.
    setErrorMessage({});
    AccountService account;
    QString error;
    bool signedIn = false;
    try {
        co_await account.signIn(m_email->text(), m_password->text());
        signedIn = true;
    } catch (const AuthFailure &failure) {
        // Only an AuthFailure carries a text meant for the card; other standard exceptions are
        // reported with one fixed sentence.
        error = failure.message;
    } catch (const std::exception &) {
        error = QStringLiteral("An unexpected error occurred");
    }
    // From here on `this` is valid only if the pointer is still set; error and signedIn live in
    // the coroutine and survive either way.
    if (!self)
        co_return;
    if (signedIn) {
        showNotice(this, QStringLiteral("Login successful!"), NoticeKind::Plain);
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new HomeScreen);
    } else {
        setErrorMessage(error);
    }
    setBusy(false);
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    // Page 1 of the stack is up while busy, page 0 with the button otherwise.
    m_action->setCurrentIndex(busy ? 1 : 0);
}

void LoginScreen::setErrorMessage(const QString &message)
{
    m_error->setText(message);
    m_error->setHidden(message.isEmpty());
}
