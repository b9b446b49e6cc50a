#include "backend_session.h"

#include "backend/local_backend_announcement.h"
#include "backend/local_backend_keeper.h"
#include "backend/local_backend_process.h"
#include "core/console.h"
#include "core/errors.h"

#include <QCoreApplication>

namespace {

// Local mode, as the program has it: the running program's backend when it answers, else one of
// this command's own on the same data folder, ended with the command.
QCoro::Task<BackendConfig> localBackend()
{
    const LocalBackendAnnouncement announcement;
    const std::optional<BackendConfig> announced = co_await announcement.findAnswering();
    if (announced)
        co_return *announced;
    // Started again should it end during a long command (a run, a build with repairs).
    auto *keeper = new LocalBackendKeeper(LocalBackendProcess::defaultProgram(),
                                          LocalBackendProcess::defaultDataFolder(),
                                          QCoreApplication::instance());
    keeper->setAnnounced(false);
    // Its request log is not this command's diagnostics.
    keeper->setLogForwarded(false);
    QObject::connect(keeper, &LocalBackendKeeper::notice, keeper, &consoleLine);
    const BackendConfig started = co_await keeper->start();
    co_return started;
}

} // namespace

QCoro::Task<BackendClient *> openBackendSession()
{
    if (BackendClient *client = BackendClient::instance())
        co_return client;
    BackendConfig config = BackendConfig::fromBuildAndEnvironment();
    if (config.baseUrl.isEmpty())
        config = co_await localBackend();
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
