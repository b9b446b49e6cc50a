#pragma once

#include "backend/backend_client.h"
#include "backend/registration_form.h"

#include <QCoroTask>
#include <QString>

#include <optional>

enum class SignUpOutcome {
    Created, // the account and its profile row exist
    NoUser,  // the service answered without a user; nothing else was done
};

// The operations on the user's account. Holds no state: the account state is the client's session.
class AccountService
{
public:
    // Works on the run's client unless given another.
    explicit AccountService(BackendClient *client = nullptr);

    // Raises AuthFailure with the service's message when refused.
    QCoro::Task<> signIn(QString email, QString password);
    // Raises "Passwords do not match" (no request made), AuthFailure, or the profile insert's
    // failure (the account then exists without a profile row).
    QCoro::Task<SignUpOutcome> signUp(RegistrationForm form);
    // May raise after the local session is already gone.
    QCoro::Task<> signOut();
    // The signed-in user's `profiles` row with those columns; none, without a request, when
    // nobody is signed in.
    QCoro::Task<std::optional<Row>> fetchProfile(QString columns);

private:
    BackendClient *client() const;
    BackendClient *m_client;
};
