#include "backend_session.h"

#include "core/errors.h"

QCoro::Task<BackendClient *> openBackendSession()
{
    if (BackendClient *client = BackendClient::instance())
        co_return client;
    const BackendConfig config = BackendConfig::fromBuildAndEnvironment();
    if (config.isEmpty())
        throw Failure(
            QStringLiteral("No backend configured: set QUELVO_BACKEND_URL and QUELVO_ANON_KEY"));
    BackendClient *client = co_await BackendClient::initialize(config);
    // A command is short: requests renew an expired token themselves, no timer is needed.
    client->setAutoRefreshToken(false);
    co_await client->validateSavedSession();
    co_return client;
}

QCoro::Task<BackendClient *> openSignedInBackendSession()
{
    BackendClient *client = co_await openBackendSession();
    if (!client->currentSession())
        throw Failure(QStringLiteral("Not signed in (use quelvo login)"));
    co_return client;
}
