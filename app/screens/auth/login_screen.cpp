/*
 * Builds the sign-in card and runs one sign-in at a time on it, as a coroutine. A press on Login
 * hands both field texts to the account service and suspends until it answers; success replaces
 * this screen with the home screen, failure puts a message on the card. The card's busy state
 * spans the wait and turns away a second press.
 */
#include "screens/auth/login_screen.h"

#include "backend/account_service.h"
#include "screens/auth/form_field.h"
#include "screens/auth/register_screen.h"
#include "screens/home/home_screen.h"
#include "shell/navigator.h"
#include "shell/notice.h"

#include <QPointer>
#include <QPushButton>

LoginScreen::LoginScreen(QWidget *parent)
    : QWidget(parent),
      m_card(this, QStringLiteral("loginScreen"), QStringLiteral("Login to Quelvo"))
{
    m_email = m_card.addField(new FormField(QStringLiteral("email"), QStringLiteral("Email")));
    m_password =
        m_card.addField(new FormField(QStringLiteral("lock"), QStringLiteral("Password"), true));
    m_card.addErrorLine();
    QPushButton *login = m_card.addActionButton(QStringLiteral("Login"));
    QPushButton *registerLink =
        m_card.addLink(QStringLiteral("Don\u2019t have an account? Register"));

    connect(login, &QPushButton::clicked, this, [this] { signIn(); });
    connect(registerLink, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->push(new RegisterScreen);
    });
}

LoginScreen::~LoginScreen() = default;

QCoro::Task<> LoginScreen::signIn()
{
    if (m_card.isBusy())
        co_return;
    // The screen can be destroyed during the wait. This pointer lives in the coroutine's frame and
    // is null by then, so the check after the handler returns before a member is touched.
    QPointer<LoginScreen> self(this);
    m_card.setBusy(true);
    m_card.setErrorMessage({});
    AccountService account;
    QString error;
    try {
        co_await account.signIn(m_email->text(), m_password->text());
    } catch (const std::exception &failure) {
        error = AuthCard::failureMessage(failure);
    }
    if (!self)
        co_return;
    if (error.isEmpty()) {
        showNotice(this, QStringLiteral("Login successful!"), NoticeKind::Plain);
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new HomeScreen);
    } else {
        m_card.setErrorMessage(error);
    }
    m_card.setBusy(false);
}
