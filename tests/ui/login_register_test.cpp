/*
 * Drives the login and register screens against a test backend and checks what the user sees,
 * which requests go out and what the service stores. Each test makes its own UiHarness, opens a
 * screen in it, fills the fields by their labels and submits with a button or with Enter. Requests
 * are answered asynchronously, so the busy state is checked right after submitting, and the
 * outcome only once the screen is idle, shows an error or has given way to home. Where a request
 * must not be sent, or not sent twice, the backend's request count is compared before and after.
 */
#include "ui_harness.h"

#include "backend/country_list.h"
#include "screens/auth/form_field.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/home/home_screen.h"

#include <QSignalSpy>
#include <QStackedWidget>

#include <functional>

namespace {

// The same pair creates users in the backend and is typed into the forms, so that the two match.
const QString email = QStringLiteral("grace@example.com");
const QString password = QStringLiteral("hopper-1906");

// Gives the whole form field and not just its line edit, because the tests also need its prefix
// and its combo box.
FormField *formField(QWidget *screen, const QString &label)
{
    for (FormField *field : screen->findChildren<FormField *>()) {
        if (field->label() == label)
            return field;
    }
    // GoogleTest's ASSERT macros need a function that returns void, so the failure is recorded
    // here and null returned.
    ADD_FAILURE() << "no form field " << label.toStdString();
    return nullptr;
}

void selectCountry(RegisterScreen *screen, const QString &name)
{
    QComboBox *box = formField(screen, QStringLiteral("Country"))->comboBox();
    // The search goes by the item's data, which is the bare country name, and not by the shown
    // text: "Canada" finds the entry "Canada (+1)". An unknown name gives -1.
    const int index = box->findData(name);
    ASSERT_GE(index, 0);
    box->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex. It is
    // emitted by hand so that a screen listening for it reacts as to a real choice.
    Q_EMIT box->activated(index);
}

} // namespace

TEST(LoginScreenTest, WrongPasswordShowsTheServiceMessageThenTheRightOneOpensHome)
{
    UiHarness ui;
    ui.backend.createUser(email, password, QStringLiteral("Grace Hopper"));
    ui.open(new LoginScreen);
    auto *login = ui.top<LoginScreen>();
    ASSERT_NE(login, nullptr);

    // The two leading spaces stay in the field for both attempts. The second one succeeds, which
    // shows that the address is trimmed before it is sent.
    UiHarness::type(UiHarness::field(login, QStringLiteral("Email")), QStringLiteral("  ") + email);
    QLineEdit *passwordField = UiHarness::field(login, QStringLiteral("Password"));
    EXPECT_EQ(passwordField->echoMode(), QLineEdit::Password);
    UiHarness::type(passwordField, QStringLiteral("wrong password"));
    QPushButton *loginButton = UiHarness::button(login, QStringLiteral("Login"));
    // Enter in a field submits, as the button does.
    QTest::keyClick(passwordField, Qt::Key_Return);
    // While the request runs the button gives way to the progress indicator.
    EXPECT_TRUE(login->isBusy());
    EXPECT_FALSE(loginButton->isVisible());
    UI_WAIT_UNTIL(!login->isBusy());
    EXPECT_EQ(login->errorMessage(), QStringLiteral("Invalid login credentials"));
    EXPECT_TRUE(loginButton->isVisible());
    // The same object is still on top: a refused login does not replace the screen.
    EXPECT_EQ(ui.top<LoginScreen>(), login);

    // Enter on the focused button presses it; pressed again while the request runs, it sends no
    // second one.
    UiHarness::type(passwordField, password);
    // Counted after the refused attempt, so that only the requests of the second one are measured.
    const int signInsBefore = ui.requestCount("/auth/v1/token");
    loginButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(loginButton, Qt::Key_Enter);
    EXPECT_TRUE(login->isBusy());
    // This goes through the field because the button is hidden while the request runs. The check
    // of the count below shows that it sent nothing.
    QTest::keyClick(passwordField, Qt::Key_Return);
    // The message of the refused attempt is cleared as soon as a new one starts, not when its
    // answer arrives.
    EXPECT_TRUE(login->errorMessage().isEmpty());
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    EXPECT_EQ(ui.requestCount("/auth/v1/token"), signInsBefore + 1);
    EXPECT_EQ(ui.notice(), QStringLiteral("Login successful!"));
    EXPECT_EQ(ui.noticeKind(), NoticeKind::Plain);
    // Home has taken the place of the login screen instead of being pushed above it, so no way
    // back to the login form remains.
    EXPECT_EQ(ui.navigator()->screenCount(), 1);
    EXPECT_TRUE(BackendClient::instance()->currentSession().has_value());
}

TEST(LoginScreenTest, RegisterLinkPushesAndLoginLinkReplaces)
{
    UiHarness ui;
    ui.open(new LoginScreen);
    // The label holds a typographic apostrophe (U+2019) and is looked up by its exact text.
    UiHarness::click(UiHarness::button(ui.top<LoginScreen>(),
                                       QStringLiteral("Don\u2019t have an account? Register")));
    ASSERT_NE(ui.top<RegisterScreen>(), nullptr);
    EXPECT_EQ(ui.navigator()->screenCount(), 2);

    // Enter on the focused link follows it.
    QPushButton *loginLink = UiHarness::button(ui.top<RegisterScreen>(),
                                               QStringLiteral("Already have an account? Login"));
    loginLink->setFocus(Qt::TabFocusReason);
    QTest::keyClick(loginLink, Qt::Key_Return);
    ASSERT_NE(ui.top<LoginScreen>(), nullptr);
    // The first login screen stays below the new one.
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
}

TEST(RegisterScreenTest, StartsOnUnitedStatesAndFollowsTheChosenCountry)
{
    UiHarness ui;
    ui.open(new RegisterScreen);
    auto *screen = ui.top<RegisterScreen>();
    FormField *phone = formField(screen, QStringLiteral("Phone Number"));
    QComboBox *box = formField(screen, QStringLiteral("Country"))->comboBox();
    // Fixes the length of the country list; a country added or removed has to be followed here.
    EXPECT_EQ(box->count(), 240);
    EXPECT_EQ(box->currentText(), QStringLiteral("United States (+1)"));
    EXPECT_EQ(box->itemText(box->findData(QStringLiteral("Canada"))),
              QStringLiteral("Canada (+1)"));
    // The selected country is the bare name, while the box shows it together with the dial code.
    EXPECT_EQ(screen->selectedCountry(), QStringLiteral("United States"));
    EXPECT_EQ(phone->prefix(), QStringLiteral("+1"));

    selectCountry(screen, QStringLiteral("Puerto Rico"));
    // A country may have several dial codes. They are kept as one string and shown whole as the
    // prefix.
    EXPECT_EQ(screen->dialCode(), QStringLiteral("+1-787, +1-939"));
    EXPECT_EQ(phone->prefix(), QStringLiteral("+1-787, +1-939"));
    selectCountry(screen, QStringLiteral("Guernsey"));
    EXPECT_EQ(phone->prefix(), QStringLiteral("+44-1481"));
}

TEST(RegisterScreenTest, DifferingPasswordsSendNothing)
{
    UiHarness ui;
    ui.open(new RegisterScreen);
    auto *screen = ui.top<RegisterScreen>();
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Full Name")),
                    QStringLiteral("Grace Hopper"));
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Email")), email);
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Password")), password);
    // The passwords differ only by a space at the end. They must be compared as typed: if they
    // were trimmed, they would be equal and a sign-up would be sent.
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Confirm Password")), password + u' ');
    const int signUpsBefore = ui.requestCount("/auth/v1/signup");
    // Enter in the last field submits the form.
    QTest::keyClick(UiHarness::field(screen, QStringLiteral("Phone Number")), Qt::Key_Return);
    // There is no wait before this check, because the passwords are compared while the key press
    // is being handled, before any request.
    EXPECT_EQ(screen->errorMessage(), QStringLiteral("Passwords do not match"));
    EXPECT_FALSE(screen->isBusy());
    // One turn of the event loop lets a request queued by mistake go out before the count is
    // compared.
    QTest::qWait(0);
    EXPECT_EQ(ui.requestCount("/auth/v1/signup"), signUpsBefore);
}

TEST(RegisterScreenTest, RegistersWithThePuertoRicoPrefixAndOpensHome)
{
    UiHarness ui;
    ui.open(new RegisterScreen);
    auto *screen = ui.top<RegisterScreen>();
    // The spaces around the name must not be stored; the row read back below holds it without
    // them.
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Full Name")),
                    QStringLiteral(" Roberto Clemente "));
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Email")), email);
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Password")), password);
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Confirm Password")), password);
    selectCountry(screen, QStringLiteral("Puerto Rico"));
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Phone Number")),
                    QStringLiteral("5550100"));
    UiHarness::click(UiHarness::button(screen, QStringLiteral("Register")));
    EXPECT_TRUE(screen->isBusy());
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    EXPECT_EQ(ui.navigator()->screenCount(), 1);

    const QString userId = BackendClient::instance()->currentUserId().value_or(QString());
    ASSERT_FALSE(userId.isEmpty());
    // The row is read straight from the backend with its service key, not through the
    // application's client, so it shows what was really stored.
    const TestHttpReply reply = ui.backend.get(
        QStringLiteral("/rest/v1/profiles?select=full_name,country,phone_number,credits&id=eq.") +
            userId,
        ui.backend.serviceKey());
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const Json rows = reply.json();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["full_name"], "Roberto Clemente");
    EXPECT_EQ(rows[0]["country"], "Puerto Rico");
    // The prefix and the typed digits are joined with nothing between them: "+1-787, +1-939" and
    // "5550100".
    EXPECT_EQ(rows[0]["phone_number"], "+1-787, +1-9395550100");
    // Nothing typed into the form sets this number; it is what a new profile starts with.
    EXPECT_EQ(rows[0]["credits"], 20);
}

TEST(RegisterScreenTest, ARefusedSignUpShowsTheServiceMessage)
{
    UiHarness ui;
    // The address is taken before the form is sent, which is what makes the service refuse it.
    ui.backend.createUser(email, password);
    ui.open(new RegisterScreen);
    auto *screen = ui.top<RegisterScreen>();
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Full Name")),
                    QStringLiteral("Grace Hopper"));
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Email")), email);
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Password")), password);
    UiHarness::type(UiHarness::field(screen, QStringLiteral("Confirm Password")), password);
    UiHarness::click(UiHarness::button(screen, QStringLiteral("Register")));
    UI_WAIT_UNTIL(!screen->isBusy());
    EXPECT_EQ(screen->errorMessage(), QStringLiteral("User already registered"));
    EXPECT_EQ(ui.top<RegisterScreen>(), screen);
}

TEST(AuthScreensTest, NoAnswerFromTheServiceIsAnUnexpectedError)
{
    UiHarness ui;
    // Stopped only after the harness is set up, so the screens have a service to address but get
    // no answer from it.
    ui.backend.stop();
    struct Case
    {
        const char *name;
        std::function<QWidget *()> make;
        QStringList fields;
        QString button;
    };
    const Case cases[] = {
        {"login", [] { return new LoginScreen; }, {"Email", "Password"}, QStringLiteral("Login")},
        {"register",
         [] { return new RegisterScreen; },
         {"Full Name", "Email", "Password", "Confirm Password"},
         QStringLiteral("Register")},
    };
    // Reads the message from whichever of the two screens is given. An empty string means that no
    // error is shown yet, which keeps the wait below going.
    const auto errorOf = [](QWidget *screen) {
        if (auto *login = qobject_cast<LoginScreen *>(screen))
            return login->errorMessage();
        if (auto *registering = qobject_cast<RegisterScreen *>(screen))
            return registering->errorMessage();
        return QString();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.open(c.make());
        QWidget *screen = ui.navigator()->topScreen();
        // Every field but Email gets the password, even Full Name. Both password fields then
        // agree, so the register screen gets past its own check and tries the service.
        for (const QString &label : c.fields)
            UiHarness::type(UiHarness::field(screen, label),
                            label == QStringLiteral("Email") ? email : password);
        UiHarness::click(UiHarness::button(screen, c.button));
        UI_WAIT_UNTIL(!errorOf(screen).isEmpty());
        EXPECT_EQ(errorOf(screen), QStringLiteral("An unexpected error occurred"));
        // The button is back for another try, and the screen stays.
        EXPECT_NE(UiHarness::button(screen, c.button), nullptr);
        EXPECT_EQ(ui.navigator()->topScreen(), screen);
        // Each case ends by destroying its shell, so the next one opens its screen in a fresh one.
        // `screen` must not be used after this.
        ui.shell.reset();
    }
}
