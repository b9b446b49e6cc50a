#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class EngineContext;
class LocalBackendProcess;

// The start-up sequence of the program inside the engine: platform services, the backend
// client with the saved sign-in (a local backend first when none is configured), the session
// check in the background, then the window's root with its first screen.
class AppStartup : public QObject
{
    Q_OBJECT
public:
    explicit AppStartup(EngineContext *engine);
    ~AppStartup() override;

    QCoro::Task<> run();

private:
    void announce(const BackendConfig &config);
    void listenForLinks();

    EngineContext *m_engine;
    LocalBackendProcess *m_localBackend = nullptr;
    std::optional<BackendConfig> m_announced;
};
