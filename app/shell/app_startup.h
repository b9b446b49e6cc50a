#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QObject>

#include <exception>
#include <optional>

class EngineContext;
class LocalBackendKeeper;

// The start-up sequence of the program inside the engine: platform services, the backend
// client with the saved sign-in, the window's root with its first screen, then (when no backend
// is configured, once the first screen is painted and the local backend has started) the
// session check in the background. run() ends when the backend is known or the window shows why
// the program cannot start.
class AppStartup : public QObject
{
    Q_OBJECT
public:
    explicit AppStartup(EngineContext *engine);
    ~AppStartup() override;

    QCoro::Task<> run();

private:
    void backendReady(BackendClient *client);
    void showStartFailure(const std::exception &error);
    void listenForLinks();

    EngineContext *m_engine;
    LocalBackendKeeper *m_localBackend = nullptr;
};
