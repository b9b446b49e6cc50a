// quelvo signup | login | logout | whoami: the account operations of the login, register and
// home screens.

#include "backend_session.h"
#include "cli.h"

#include "backend/account_service.h"
#include "backend/country_list.h"
#include "core/errors.h"

namespace {

// Asks for the same three names that profileSummary loops over. A column missing from the fetched
// row is printed as null without an error, so keep the two lists in step.
const QString profileColumns = QStringLiteral("full_name, projects, credits");

// The three header values, null where the row has none.
Json profileSummary(const std::optional<Row> &row)
{
    Json summary = Json::object();
    // A missing row and a missing column both end as null, so the object has all three keys in
    // either case.
    for (const char *column : {"full_name", "projects", "credits"})
        summary[column] = row && row->contains(column) ? row->at(column) : Json();
    return summary;
}

// The options are taken out first, then leftovers are refused, and only then are the password
// lines read and the backend opened. A usage mistake therefore ends the command before it reads
// input or starts anything.
QCoro::Task<int> signup(QStringList arguments)
{
    RegistrationForm form;
    form.email = takeRequiredOption(arguments, QStringLiteral("--email"));
    form.fullName = takeRequiredOption(arguments, QStringLiteral("--full-name"));
    form.countryName =
        takeOption(arguments, QStringLiteral("--country")).value_or(CountryList::defaultCountry());
    form.phoneNumber = takeOption(arguments, QStringLiteral("--phone")).value_or(QString());
    // The register screen takes the code from the country list; --dial-code stands in for a
    // country that is not in it.
    const auto dialCode = takeOption(arguments, QStringLiteral("--dial-code"));
    expectNoMoreArguments(arguments);
    form.dialCode = dialCode.value_or(CountryList::dialCode(form.countryName));
    if (form.dialCode.isEmpty())
        throw UsageError(QStringLiteral("unknown country \"") + form.countryName +
                         QStringLiteral("\" (give its --dial-code)"));
    // The order is fixed: the first line is the password, the second its confirmation. If input
    // ends early, the missing line arrives as an empty string. Nothing here compares the two; both
    // go into the form for signUp.
    form.password = readStandardInputLine();
    form.passwordConfirmation = readStandardInputLine();

    BackendClient *client = co_await openBackendSession();
    const SignUpOutcome outcome = co_await AccountService(client).signUp(form);
    if (outcome == SignUpOutcome::NoUser)
        throw Failure(QStringLiteral("The service returned no user; nothing was created"));
    // Asked only after signUp has finished, since a session on the client at this point is what
    // tells a finished sign-in from an account still to be confirmed.
    printLine(client->currentSession()
                  ? QStringLiteral("Account created; signed in")
                  : QStringLiteral("Account created; confirm the e-mail address, then log in"));
    co_return 0;
}

QCoro::Task<int> login(QStringList arguments)
{
    const QString email = takeRequiredOption(arguments, QStringLiteral("--email"));
    expectNoMoreArguments(arguments);
    const QString password = readStandardInputLine();
    BackendClient *client = co_await openBackendSession();
    // A refused sign-in has to arrive as an exception, because the success line below is printed
    // with no further test.
    co_await AccountService(client).signIn(email, password);
    printLine(QStringLiteral("Login successful!"));
    co_return 0;
}

QCoro::Task<int> logout(QStringList arguments)
{
    expectNoMoreArguments(arguments);
    // Uses the plain session, so being signed out already does not raise "Not signed in" here as
    // it would for whoami.
    BackendClient *client = co_await openBackendSession();
    co_await AccountService(client).signOut();
    co_return 0;
}

QCoro::Task<int> whoami(QStringList arguments)
{
    expectNoMoreArguments(arguments);
    BackendClient *client = co_await openSignedInBackendSession();
    // An account without a profile row is no failure: the summary is then three nulls and the exit
    // code is still 0.
    const auto row = co_await AccountService(client).fetchProfile(profileColumns);
    printLine(QString::fromUtf8(compactJson(profileSummary(row))));
    co_return 0;
}

// These objects are constructed before main runs and put their handlers into main's command table.
// Nothing else refers to them.
const CliRegistration signupRegistration{"signup", &signup};
const CliRegistration loginRegistration{"login", &login};
const CliRegistration logoutRegistration{"logout", &logout};
const CliRegistration whoamiRegistration{"whoami", &whoami};

} // namespace
