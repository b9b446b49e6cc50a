/*
 * Signs users up, in and out through the backend client, and creates or reads their profile row.
 * Each operation resolves the client before its first request, which raises a Failure when there
 * is none. Sign-up sends two requests in a fixed order, since the profile row needs the id that
 * the account request returns.
 */
#include "account_service.h"

#include "core/errors.h"
#include "core/text.h"

namespace {

constexpr int startingCredits = 20;

} // namespace

AccountService::AccountService(BackendClient *client) : m_client(client) {}

BackendClient *AccountService::client() const
{
    BackendClient *client = m_client ? m_client : BackendClient::instance();
    if (!client)
        throw Failure(QStringLiteral("The backend client is not initialised"));
    return client;
}

QCoro::Task<> AccountService::signIn(QString email, QString password)
{
    // Only the address is trimmed; spaces in a password are passed on because they count.
    co_await client()->signInWithPassword(trim(email), password);
}

QCoro::Task<SignUpOutcome> AccountService::signUp(RegistrationForm form)
{
    if (form.password != form.passwordConfirmation)
        throw Failure(QStringLiteral("Passwords do not match"));
    BackendClient *backend = client();
    const SignUpAnswer answer = co_await backend->signUp(trim(form.email), form.password);
    const auto newUserId = answer.userId();
    if (!newUserId)
        co_return SignUpOutcome::NoUser;

    // With e-mail confirmation pending nobody is signed in, and "null" stands in for the id.
    const QString fullName = trim(form.fullName);
    const auto currentUserId = backend->currentUserId();
    // Ten characters at most: the name "Sam" and the id "0123456789abcdef" give the user_id
    // "Sam_0123456789", or "Sam_null" without a session.
    const QString userIdPart = currentUserId ? currentUserId->left(10) : QStringLiteral("null");
    Json row = Json::object();
    // The id comes from the sign-up answer, not from the session, which may be absent here;
    // fetchProfile() later looks the row up by this column.
    row["id"] = newUserId->toStdString();
    row["full_name"] = fullName.toStdString();
    row["plan"] = "Free";
    row["credits"] = startingCredits;
    row["user_id"] = (fullName + u'_' + userIdPart).toStdString();
    row["country"] = form.countryName.toStdString();
    row["phone_number"] = (form.dialCode + trim(form.phoneNumber)).toStdString();
    co_await backend->insert(QStringLiteral("profiles"), std::move(row));
    co_return SignUpOutcome::Created;
}

QCoro::Task<> AccountService::signOut()
{
    co_await client()->signOut();
}

QCoro::Task<std::optional<Row>> AccountService::fetchProfile(QString columns)
{
    BackendClient *backend = client();
    const auto userId = backend->currentUserId();
    if (!userId)
        co_return std::nullopt;
    co_return co_await backend->selectSingle(QStringLiteral("profiles"), columns,
                                             QStringLiteral("id"), *userId);
}
