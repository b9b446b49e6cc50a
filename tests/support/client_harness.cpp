/*
 * Installs a process-wide preferences store on a temporary file, then runs successive clients over
 * it, so a session saved by one is there for the next.
 */
#include "client_harness.h"

#include "core/preferences_file.h"
#include "local_backend.h"

#include <QThread>

ClientHarness::ClientHarness(BackendConfig config) : m_config(std::move(config))
{
    Platform::setPreferences(std::make_unique<PreferencesFile>(preferencesPath()));
    restart();
}

ClientHarness::~ClientHarness()
{
    // Only the pointers are compared, so the client is deleted just while it is still the current
    // instance.
    if (BackendClient::instance() == m_client)
        delete m_client;
}

BackendClient *ClientHarness::restart()
{
    m_client = await(BackendClient::initialize(m_config));
    track();
    return m_client;
}

void ClientHarness::track()
{
    // Connected after initialize has finished, so events emitted during it are not recorded. The
    // client is also the context object, which ends the connection with it.
    QObject::connect(m_client, &BackendClient::authStateChanged, m_client,
                     [this](AuthEvent event) { events.push_back(event); });
}

QString ClientHarness::preferencesPath() const
{
    return m_dir.filePath(QStringLiteral("preferences.json"));
}

PreferencesStore *ClientHarness::preferences() const
{
    return Platform::preferences();
}

Json ClientHarness::storedSession() const
{
    const auto text = Platform::preferences()->value(m_client->sessionStorageKey());
    if (!text)
        return Json(Json::value_t::discarded);
    return parseJson(text->toUtf8()).value_or(Json(Json::value_t::discarded));
}

int answeredRequestCount(const LocalBackend &backend)
{
    QThread::msleep(100);
    // Counts line ends, so a line still being written is left out.
    return int(backend.log().count('\n'));
}
