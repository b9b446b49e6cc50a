// AccountService against quelvo-backend over HTTP: sign-in, sign-up with and without e-mail
// confirmation, sign-out, the profile read.

#include "backend/account_service.h"
#include "backend/country_list.h"
#include "support/client_harness.h"
#include "support/local_backend.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Drives AccountService through a real client against a local backend and checks both sides of a
// call: what the client keeps (session, recorded events, stored preferences) and what the
// backend's profiles table holds. The table is read with the service key, apart from the signed-in
// client, so a wrong row cannot hide behind the client's own view. Recorded events add up over a
// test, so a test clears them before the step it measures when earlier steps could have left some.
// The sign-up form is padded with blanks on purpose, and the stored row then shows which fields
// the service trimmed.
Json profileRow(const LocalBackend &backend, const QString &userId)
{
    const TestHttpReply reply =
        backend.get("/rest/v1/profiles?select=*&id=eq." + userId, backend.serviceKey());
    const Json rows = reply.json();
    // An error object, no match or several matches all end here, with the raw body in the failure
    // text. ADD_FAILURE does not stop the test, so a null value is returned instead of reading
    // rows[0] from an array that may be empty.
    if (!rows.is_array() || rows.size() != 1) {
        ADD_FAILURE() << "profile of " << userId.toStdString() << ": " << reply.body.toStdString();
        return Json();
    }
    return rows[0];
}

// The tab and blanks around name, e-mail and phone number have to be gone from the stored profile:
// "  Grace Hopper\t" is expected back as "Grace Hopper". Both password fields start out equal, so
// a test can make them differ with one edit. The dial code is looked up from the same country,
// which keeps the two in step.
RegistrationForm form(const QString &email, const QString &country = CountryList::defaultCountry())
{
    RegistrationForm form;
    form.fullName = QStringLiteral("  Grace Hopper\t");
    form.email = QStringLiteral(" ") + email + QStringLiteral(" ");
    form.password = QStringLiteral("cobol 1959");
    form.passwordConfirmation = form.password;
    form.countryName = country;
    form.dialCode = CountryList::dialCode(country);
    form.phoneNumber = QStringLiteral(" 5550100 ");
    return form;
}

class AccountServiceTest : public ::testing::Test
{
protected:
    // The order of these members matters: the harness takes its configuration from the backend and
    // the account service takes the harness's client. Destruction runs in reverse, so the backend
    // outlives both of its users.
    LocalBackend backend;
    ClientHarness harness{backend.config()};
    AccountService account{harness.client()};
};

TEST_F(AccountServiceTest, SignInTrimsTheEmailButNotThePassword)
{
    backend.createUser("ada@example.com", " pass word ");
    // Drops whatever the setup recorded, because the comparison below expects exactly one event.
    harness.events.clear();

    // The padding includes a no-break space (U+00A0), so trimming ASCII blanks alone would not
    // give the stored address.
    await(account.signIn("\t ada@example.com \u00a0", " pass word "));
    EXPECT_TRUE(harness.client()->currentSession());
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::SignedIn});
    EXPECT_EQ(harness.storedSession()["user"]["email"], "ada@example.com");
    // Without this sign-out the session from above would still be there, and the check for no
    // session after each refused attempt would mean nothing.
    await(account.signOut());

    // The stored password has one blank on each side. The attempts leave both out, add a second
    // one at the end, or use another word, so near misses are refused like any wrong password.
    for (const QString &password :
         {QStringLiteral("pass word"), QStringLiteral(" pass word  "), QStringLiteral("wrong")}) {
        SCOPED_TRACE(password.toStdString());
        try {
            await(account.signIn("ada@example.com", password));
            ADD_FAILURE() << "signed in with a different password";
        } catch (const AuthFailure &failure) {
            EXPECT_EQ(failure.message, "Invalid login credentials");
            EXPECT_EQ(failure.statusCode, 400);
        }
        EXPECT_FALSE(harness.client()->currentSession());
    }
}

TEST_F(AccountServiceTest, SignUpWithASessionCreatesTheProfileRow)
{
    const SignUpOutcome outcome =
        await(account.signUp(form("grace@example.com", QStringLiteral("Dominican Republic"))));
    EXPECT_EQ(outcome, SignUpOutcome::Created);
    ASSERT_TRUE(harness.client()->currentSession());
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::SignedIn});

    // The optional is dereferenced without a check of its own; the ASSERT_TRUE on the session ends
    // the test first if nobody is signed in.
    const QString id = *harness.client()->currentUserId();
    const Json row = profileRow(backend, id);
    EXPECT_EQ(row["full_name"], "Grace Hopper");
    EXPECT_EQ(row["plan"], "Free");
    EXPECT_EQ(row["credits"], 20);
    // The value is the trimmed name, an underscore and the first ten characters of the account id:
    // an id starting "0a1b2c3d-4e5f" gives "Grace Hopper_0a1b2c3d-4".
    EXPECT_EQ(row["user_id"], ("Grace Hopper_" + id.left(10)).toStdString());
    EXPECT_EQ(row["country"], "Dominican Republic");
    EXPECT_EQ(row["phone_number"], "+1-809, +1-829, +1-8495550100");
    EXPECT_TRUE(row["projects"].is_number_integer()); // the table's default, never sent

    // The argument is a column list. Comparing the whole object also shows that no column beyond
    // the requested ones comes back.
    const auto profile = await(account.fetchProfile("full_name, projects, credits"));
    ASSERT_TRUE(profile);
    EXPECT_EQ(
        *profile,
        (Json{{"full_name", "Grace Hopper"}, {"projects", row["projects"]}, {"credits", 20}}));
    EXPECT_EQ(await(account.fetchProfile("full_name")), (Json{{"full_name", "Grace Hopper"}}));
}

TEST(AccountServiceConfirmation, SignUpAwaitingConfirmationStillCreatesTheProfile)
{
    LocalBackend::Options options;
    // Confirmation is switched on by a start argument of the backend, so this test builds its own
    // objects instead of using the fixture, whose backend is already constructed by then.
    options.arguments << QStringLiteral("--confirm-email");
    LocalBackend backend(options);
    ClientHarness harness(backend.config());
    AccountService account(harness.client());

    EXPECT_EQ(await(account.signUp(form("grace@example.com"))), SignUpOutcome::Created);
    // No session and no event yet, but the PKCE code verifier has to stay in the preferences: the
    // code in the confirmation link can be exchanged only together with it. After the exchange it
    // is expected to be gone.
    EXPECT_FALSE(harness.client()->currentSession());
    EXPECT_TRUE(harness.events.empty());
    EXPECT_TRUE(harness.preferences()->value(BackendClient::codeVerifierStorageKey()));

    const TestHttpReply users =
        backend.get("/rest/v1/profiles?select=id,user_id,phone_number", backend.serviceKey());
    // The query has no filter, so this proves that sign-up made a single profile, and it makes
    // index 0 valid.
    ASSERT_EQ(users.json().size(), 1u);
    const Json row = users.json()[0];
    EXPECT_EQ(row["user_id"], "Grace Hopper_null");
    EXPECT_EQ(row["phone_number"], "+15550100");

    // Nobody is signed in, so there is no profile to read and no request for it.
    const int before = answeredRequestCount(backend);
    EXPECT_FALSE(await(account.fetchProfile("full_name, projects, credits")));
    EXPECT_EQ(answeredRequestCount(backend), before);

    // The confirmation link comes back to the program as a deep link with a PKCE code.
    const QString redirect = backend.confirmEmail("grace@example.com");
    ASSERT_TRUE(redirect.contains("code="));
    EXPECT_TRUE(await(harness.client()->handleDeepLink(QUrl(redirect))));
    ASSERT_TRUE(harness.client()->currentSession());
    // The confirmed session belongs to the user whose profile was created before confirmation,
    // which is why the profile read below finds a row.
    EXPECT_EQ(harness.client()->currentUserId(), row["id"].get<std::string>().c_str());
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::SignedIn});
    EXPECT_FALSE(harness.preferences()->value(BackendClient::codeVerifierStorageKey()));
    EXPECT_EQ(await(account.fetchProfile("full_name")), (Json{{"full_name", "Grace Hopper"}}));
}

TEST_F(AccountServiceTest, SignUpRefusals)
{
    // Different by one trailing blank: refused before any request.
    RegistrationForm differing = form("grace@example.com");
    differing.passwordConfirmation += u' ';
    const int before = answeredRequestCount(backend);
    EXPECT_EQ(failureOf(account.signUp(differing)), "Exception: Passwords do not match");
    EXPECT_EQ(answeredRequestCount(backend), before);

    await(account.signUp(form("grace@example.com")));
    // Signing out here makes the final check for no session speak about the second sign-up, not
    // the first.
    await(account.signOut());
    try {
        await(account.signUp(form("grace@example.com")));
        ADD_FAILURE() << "the same e-mail twice";
    } catch (const AuthFailure &failure) {
        EXPECT_FALSE(failure.message.isEmpty());
    }
    EXPECT_FALSE(harness.client()->currentSession());
}

TEST_F(AccountServiceTest, SignOutWithoutTheServerIsStillLocal)
{
    backend.createUser("ada@example.com", "secret");
    await(account.signIn("ada@example.com", "secret"));
    // Plants a verifier so that the test can show sign-out removing it along with the session.
    harness.preferences()->setValue(BackendClient::codeVerifierStorageKey(), "left over");
    harness.events.clear();
    backend.stop();

    // The call reports the network failure and still clears the local state: after the exception
    // the session, its stored copy and the verifier are gone and SignedOut has been recorded. A
    // caller therefore cannot read the exception as "still signed in".
    try {
        await(account.signOut());
        ADD_FAILURE() << "no failure without the server";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.toString(), "Connection refused");
    }
    EXPECT_FALSE(harness.client()->currentSession());
    EXPECT_EQ(harness.events, std::vector<AuthEvent>{AuthEvent::SignedOut});
    EXPECT_FALSE(harness.preferences()->value(harness.client()->sessionStorageKey()));
    EXPECT_FALSE(harness.preferences()->value(BackendClient::codeVerifierStorageKey()));
}

TEST_F(AccountServiceTest, SignOutEndsTheSessionAtTheService)
{
    backend.createUser("ada@example.com", "secret");
    await(account.signIn("ada@example.com", "secret"));
    // A copy taken before signing out, since the client has no current session to read the refresh
    // token from afterwards.
    const Session session = *harness.client()->currentSession();
    await(account.signOut());

    // The refresh token of the ended session is worthless now.
    const TestHttpReply refresh =
        backend.send("POST", "/auth/v1/token?grant_type=refresh_token",
                     Json{{"refresh_token", session.refreshToken.toStdString()}});
    EXPECT_EQ(refresh.status, 400);
}

} // namespace
