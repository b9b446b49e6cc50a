#pragma once

// A BackendClient of a test's own: a fresh preferences file (where the client keeps its
// session), the authentication events it announced, and a restart as at the program's next start.

#include "backend/backend_client.h"
#include "core/platform.h"
#include "task_helpers.h"

#include <QString>
#include <QTemporaryDir>

#include <vector>

class ClientHarness
{
public:
    explicit ClientHarness(BackendConfig config);
    // Ends the client, so that its kept-alive connections do not hold up a server's shutdown.
    ~ClientHarness();

    BackendClient *client() const { return m_client; }
    // A new client on the same preferences file, as the program makes at its next start
    // (the saved session is installed, not yet validated). The earlier client must be idle.
    BackendClient *restart();

    QString preferencesPath() const;
    PreferencesStore *preferences() const;
    // The saved session as stored, parsed; a discarded value when absent or not JSON.
    Json storedSession() const;

    std::vector<AuthEvent> events;

private:
    void track();

    BackendConfig m_config;
    QTemporaryDir m_dir;
    BackendClient *m_client = nullptr;
};

class LocalBackend;

// How many requests the local backend has answered so far (its request log has a line for each,
// written just after the answer, so this waits a moment first).
int answeredRequestCount(const LocalBackend &backend);
