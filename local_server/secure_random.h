#pragma once

#include <string>

// Randomness from OpenSSL's CSPRNG for every secret this server makes.
namespace SecureRandom {

std::string bytes(size_t count);
// An opaque token: `byteCount` random bytes in base64url.
std::string token(size_t byteCount = 32);
// A random (version 4) UUID in its canonical lower-case text form.
std::string uuid();

} // namespace SecureRandom
