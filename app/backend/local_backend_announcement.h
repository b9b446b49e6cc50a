#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// How a running program tells the command-line front end where its local backend listens: the
// address, key and proof key in a file of the data folder that only its owner can read, there
// while the program runs. The file may outlive the program (SIGKILL) and the port may then be
// another user's: the backend must prove it holds the proof key before anything is sent to it.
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
    // The announced backend when it proves within `timeoutMs` that it holds the announced proof
    // key: GET /quelvo/v1/proof with a fresh nonce and nothing else, answered with
    // {"proof": hex HMAC-SHA256(key, nonce)}. Without a proof key it is not used either.
    QCoro::Task<std::optional<BackendConfig>> findAnswering(int timeoutMs = 3000) const;

    // The hex HMAC-SHA256 of `nonce` under `proofKey`, as the backend computes it.
    static QByteArray proofOf(const QString &proofKey, const QByteArray &nonce);

private:
    QString m_path;
};
