#pragma once

#include <string>
#include <string_view>

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string percentEncode(std::string_view text);
