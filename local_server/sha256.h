#pragma once

#include <string>
#include <string_view>

// The raw 32-byte digest.
std::string sha256(std::string_view data);
// Lower-case hex of the digest: how tokens are kept in the database (never in clear).
std::string sha256Hex(std::string_view data);
// The raw 32-byte HMAC-SHA256 of `data` under `key`.
std::string hmacSha256(std::string_view data, std::string_view key);
// Lower-case hex of any bytes.
std::string hexText(std::string_view bytes);
