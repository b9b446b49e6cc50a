#pragma once

#include "core/http_transport.h"

#include <QString>

class QUrl;

// Where the backend is and the key that opens it.
struct BackendConfig
{
    QString baseUrl; // no trailing slash
    QString anonKey;
    // The logo's signed storage address when the backend handed one over (the local backend
    // does at start); empty: derived from the base URL. Kept here, never in the environment,
    // so that no child process inherits its token.
    QString logoUrl{};
    // The local backend's proof key (its start line's "proof_key"), kept in the owner-only
    // announcement: whoever finds that asks the backend for an HMAC of a nonce under this key
    // before sending it anything. Empty for any other backend.
    QString proofKey{};

    bool isEmpty() const { return baseUrl.isEmpty() || anonKey.isEmpty(); }

    // A request to `url` carrying the key and `bearer` (the anonymous key when nobody is signed
    // in), as every request to the backend does.
    HttpRequest request(const QUrl &url, const QString &bearer) const;

    // The build's values, each overridden by QUELVO_BACKEND_URL / QUELVO_ANON_KEY when set;
    // empty when neither gives one (local mode).
    static BackendConfig fromBuildAndEnvironment();
};
