#pragma once

#include <string>
#include <string_view>

// The raw 32-byte digest.
std::string sha256(std::string_view data);
// Lower-case hex of the digest: how tokens are kept in the database (never in clear).
std::string sha256Hex(std::string_view data);
