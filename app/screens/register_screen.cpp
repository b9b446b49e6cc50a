/*
 * Lays out the sign-up form on a card and runs the registration as a coroutine. A click on the
 * register button checks that the two passwords agree, copies the inputs into a RegistrationForm
 * and awaits AccountService::signUp(). Success replaces this screen with the home screen, while a
 * failure ends as text in the error label. m_busy spans the whole attempt, and m_country and
 * m_dialCode hold the choice made in the country box.
 */
#include "screens/register_screen.h"

#include "backend/account_service.h"
#include "backend/country_list.h"
#include "core/errors.h"
#include "screens/auth_card.h"
#include "screens/form_field.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "shell/navigator.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

RegisterScreen::RegisterScreen(QWidget *parent)
    : QWidget(parent), m_country(CountryList::defaultCountry()), m_dialCode(CountryList::defaultDialCode())
{
    setObjectName(QStringLiteral("registerScreen"));
    AuthCard card(this, QStringLiteral("Join Quelvo"));
    m_fullName = card.addField(new FormField(QStringLiteral("person"), QStringLiteral("Full Name")));
    m_email = card.addField(new FormField(QStringLiteral("email"), QStringLiteral("Email")));
    m_password = card.addField(new FormField(QStringLiteral("lock"), QStringLiteral("Password"), true));
    m_confirmation =
        card.addField(new FormField(QStringLiteral("lock"), QStringLiteral("Confirm Password"), true));

    m_countryBox = new QComboBox;
    m_countryBox->setMaxVisibleItems(12);
    // The box shows the label but carries the plain country name as item data, which is what
    // findData() below and selectCountry() work with.
    for (const CountryRow &row : CountryList::rows())
        m_countryBox->addItem(CountryList::label(row), row.name);
    m_countryBox->setCurrentIndex(m_countryBox->findData(m_country));
    card.addField(new FormField(QStringLiteral("flag"), QStringLiteral("Country"), m_countryBox));

    m_phone = card.addField(new FormField(QStringLiteral("phone"), QStringLiteral("Phone Number")));
    m_phone->setPrefix(m_dialCode);
    m_error = card.addErrorLabel();
    m_action = card.addActionButton(QStringLiteral("Register"), &m_registerButton);
    QPushButton *loginLink = card.addLink(QStringLiteral("Already have an account? Login"));

    // activated fires when the user picks an entry, not on setCurrentIndex(), so the preselection
    // above does not pass through selectCountry(). The constructor therefore sets the dial code
    // prefix itself.
    connect(m_countryBox, &QComboBox::activated, this,
            [this](int index) { selectCountry(m_countryBox->itemData(index).toString()); });
    connect(m_registerButton, &QPushButton::clicked, this, [this] { registerAccount(); });
    connect(loginLink, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new LoginScreen);
    });
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::errorMessage() const
{
    // isHidden() asks for the label's own state, so a message is reported even while the screen
    // itself is not on display.
    return m_error->isHidden() ? QString() : m_error->text();
}

void RegisterScreen::selectCountry(const QString &name)
{
    // Names are unique; the first row with the name gives the code.
    m_country = name;
    m_dialCode = CountryList::dialCode(name);
    m_phone->setPrefix(m_dialCode);
}

QCoro::Task<> RegisterScreen::registerAccount()
{
    if (m_busy)
        co_return;
    // The screen can be destroyed while the request is under way; this pointer then turns null and
    // is tested after the await, before any member is touched.
    QPointer<RegisterScreen> self(this);
    setBusy(true);
    setErrorMessage({});
    // A mismatch ends the attempt here, without a request, and must release the busy state or
    // later clicks would be ignored.
    if (m_password->text() != m_confirmation->text()) {
        setErrorMessage(QStringLiteral("Passwords do not match"));
        setBusy(false);
        co_return;
    }
    RegistrationForm form;
    form.fullName = m_fullName->text();
    form.email = m_email->text();
    form.password = m_password->text();
    form.passwordConfirmation = m_confirmation->text();
    form.countryName = m_country;
    form.dialCode = m_dialCode;
    form.phoneNumber = m_phone->text();

    // Form and service are locals of the coroutine, so they outlive the suspension even if the
    // screen does not.
    AccountService account;
    std::optional<SignUpOutcome> outcome;
    QString error;
    // An AuthFailure brings its own text for the user; other standard exceptions are reduced to
    // one general sentence.
    try {
        outcome = co_await account.signUp(form);
    } catch (const AuthFailure &failure) {
        error = failure.message;
    } catch (const std::exception &) {
        error = QStringLiteral("An unexpected error occurred");
    }
    if (!self)
        co_return;
    // After an exception the optional is still empty and compares unequal to Created, so control
    // moves on to the error branch.
    if (outcome == SignUpOutcome::Created) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new HomeScreen);
    } else if (!error.isEmpty()) {
        setErrorMessage(error);
    }
    setBusy(false);
}

void RegisterScreen::setBusy(bool busy)
{
    m_busy = busy;
    // Page 1 of the stack stands in for page 0 during an attempt.
    m_action->setCurrentIndex(busy ? 1 : 0);
}

// An empty message hides the label, which is how a new attempt clears the previous error.
void RegisterScreen::setErrorMessage(const QString &message)
{
    m_error->setText(message);
    m_error->setHidden(message.isEmpty());
}
