#pragma once

#include <string>

// Salted, slow password hashes: PBKDF2-HMAC-SHA256, stored as
// "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64url), so the cost can change later
// without invalidating stored hashes.
namespace PasswordHash {

std::string make(const std::string &password, int iterations);
bool verify(const std::string &password, const std::string &stored);
// Costs as much as a verify; used when no user matches, so timing does not tell.
void burn(const std::string &password, int iterations);

} // namespace PasswordHash
