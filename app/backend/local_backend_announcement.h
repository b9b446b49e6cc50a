#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// How a running program tells the command-line front end where its local backend listens: the
// address and key in a file of the data folder that only its owner can read, there while the
// program runs.
class LocalBackendAnnouncement
{
public:
    explicit LocalBackendAnnouncement(QString path = defaultPath());

    // <user data folder>/quelvo/local-backend.json
    static QString defaultPath();
    const QString &path() const { return m_path; }

    void publish(const BackendConfig &config) const;
    // Removes the file while it still announces `config`: a program started later may have
    // announced its own backend since.
    void withdraw(const BackendConfig &config) const;
    // What the file announces, whether or not that backend still runs.
    std::optional<BackendConfig> read() const;
    // The announced backend when it answers a request within `timeoutMs`.
    QCoro::Task<std::optional<BackendConfig>> findAnswering(int timeoutMs = 3000) const;

private:
    QString m_path;
};
