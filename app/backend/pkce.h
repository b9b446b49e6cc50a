#pragma once

#include <QString>

// Proof key for code exchange (RFC 7636) with the S256 method.
namespace Pkce {

// A fresh verifier: 64 characters of the unreserved set, from the system's random source.
QString generateVerifier();

// BASE64URL(SHA-256(verifier)) without padding.
QString challengeS256(const QString &verifier);

} // namespace Pkce
