#pragma once

#include <cstdint>
#include <string>

std::int64_t nowSeconds();
// "2026-01-02T03:04:05Z", the authentication service's form.
std::string isoTimeUtc(std::int64_t seconds);
// "2026-01-02T03:04:05+00:00", the form of a timestamptz column in REST answers.
std::string isoTimeOffset(std::int64_t seconds);
