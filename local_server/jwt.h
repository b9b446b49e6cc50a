#pragma once

#include "json_value.h"

#include <optional>
#include <string>
#include <string_view>

std::string base64UrlEncode(std::string_view bytes);
std::optional<std::string> base64UrlDecode(std::string_view text);

// HS256 JSON web tokens, the only kind this server issues or accepts.
namespace Jwt {

std::string sign(const Json &claims, const std::string &secret);

enum class Failure { None, Malformed, BadSignature, Expired };

struct Verified
{
    Failure failure = Failure::None;
    Json claims; // set when failure is None
    explicit operator bool() const { return failure == Failure::None; }
};

// Checks the form, the algorithm (HS256 only), the signature and "exp" (when present).
Verified verify(std::string_view token, const std::string &secret);

} // namespace Jwt
