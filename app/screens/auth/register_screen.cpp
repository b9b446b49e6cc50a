/*
 * Builds the registration card and sends the form to the account service, one attempt at a time.
 * The chosen country drives the dial code shown before the phone number, while the other inputs
 * are read only when Register is pressed. An attempt first looks for left-out input on the spot,
 * then suspends on the sign-up; a created account leads to the home screen, a failure shows on the
 * card.
 */
#include "screens/auth/register_screen.h"

#include "backend/account_service.h"
#include "backend/country_list.h"
#include "core/text.h"
#include "screens/auth/form_field.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "shell/navigator.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

RegisterScreen::RegisterScreen(QWidget *parent)
    : QWidget(parent),
      m_card(this, QStringLiteral("registerScreen"), QStringLiteral("Join Quelvo")),
      m_country(CountryList::defaultCountry()), m_dialCode(CountryList::defaultDialCode())
{
    m_fullName =
        m_card.addField(new FormField(QStringLiteral("person"), QStringLiteral("Full Name")));
    m_email = m_card.addField(new FormField(QStringLiteral("email"), QStringLiteral("Email")));
    m_password =
        m_card.addField(new FormField(QStringLiteral("lock"), QStringLiteral("Password"), true));
    m_confirmation = m_card.addField(
        new FormField(QStringLiteral("lock"), QStringLiteral("Confirm Password"), true));

    m_countryBox = new QComboBox;
    m_countryBox->setMaxVisibleItems(12);
    for (const CountryRow &row : CountryList::rows())
        m_countryBox->addItem(CountryList::label(row), row.name);
    // The search goes by the item data, the plain name stored above, and not by the label the item
    // shows.
    m_countryBox->setCurrentIndex(m_countryBox->findData(m_country));
    m_card.addField(new FormField(QStringLiteral("flag"), QStringLiteral("Country"), m_countryBox));

    m_phone =
        m_card.addField(new FormField(QStringLiteral("phone"), QStringLiteral("Phone Number")));
    m_phone->setPrefix(m_dialCode);
    m_card.addErrorLine();
    QPushButton *registerButton = m_card.addActionButton(QStringLiteral("Register"));
    QPushButton *loginLink = m_card.addLink(QStringLiteral("Already have an account? Login"));

    // QComboBox emits activated only for a choice by the user, so selecting the default above does
    // not run this. The constructor therefore sets the country, the dial code and the prefix
    // itself.
    connect(m_countryBox, &QComboBox::activated, this,
            [this](int index) { selectCountry(m_countryBox->itemData(index).toString()); });
    connect(registerButton, &QPushButton::clicked, this, [this] { registerAccount(); });
    connect(loginLink, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new LoginScreen);
    });
}

RegisterScreen::~RegisterScreen() = default;

void RegisterScreen::selectCountry(const QString &name)
{
    // Names are unique; the first row with the name gives the code.
    m_country = name;
    m_dialCode = CountryList::dialCode(name);
    m_phone->setPrefix(m_dialCode);
}

QString RegisterScreen::missingInput() const
{
    // The service judges the e-mail's form and the password's strength; the screen only says
    // what was left out, in the order the fields stand.
    if (trim(m_fullName->text()).isEmpty())
        return QStringLiteral("Please enter your full name");
    // Name and e-mail are trimmed for this test, so blanks alone count as left out. The passwords
    // below are taken as typed, spaces included.
    if (trim(m_email->text()).isEmpty())
        return QStringLiteral("Please enter your email");
    if (m_password->text().isEmpty())
        return QStringLiteral("Please enter a password");
    if (m_confirmation->text().isEmpty())
        return QStringLiteral("Please confirm your password");
    if (m_password->text() != m_confirmation->text())
        return QStringLiteral("Passwords do not match");
    return {};
}

QCoro::Task<> RegisterScreen::registerAccount()
{
    if (m_card.isBusy())
        co_return;
    QPointer<RegisterScreen> self(this);
    m_card.setBusy(true);
    m_card.setErrorMessage({});
    if (const QString missing = missingInput(); !missing.isEmpty()) {
        // This early return must free the card too; if it stayed busy, every later press would end
        // at the first check.
        m_card.setErrorMessage(missing);
        m_card.setBusy(false);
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

    AccountService account;
    // Stays empty when signUp() throws. An empty optional never equals Created, so control then
    // reaches the branch that shows the error.
    std::optional<SignUpOutcome> outcome;
    QString error;
    try {
        outcome = co_await account.signUp(form);
    } catch (const std::exception &failure) {
        error = AuthCard::failureMessage(failure);
    }
    if (!self)
        co_return;
    if (outcome == SignUpOutcome::Created) {
        if (Navigator *navigator = Navigator::of(this))
            navigator->replace(new HomeScreen);
    } else if (!error.isEmpty()) {
        m_card.setErrorMessage(error);
    }
    m_card.setBusy(false);
}
