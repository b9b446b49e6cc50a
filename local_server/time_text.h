#pragma once

#include <cstdint>
#include <string>

// The server's clock: the system's, moved by the offset given at start (for tests of expiry).
std::int64_t nowSeconds();
void setClockOffset(std::int64_t seconds);
// "2026-01-02T03:04:05Z", the authentication service's form.
std::string isoTimeUtc(std::int64_t seconds);
// "2026-01-02T03:04:05+00:00", the form of a timestamptz column in REST answers.
std::string isoTimeOffset(std::int64_t seconds);
