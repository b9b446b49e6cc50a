#pragma once

#include <string>

// A random secret kept in a file readable by its owner only: read when it exists, else made
// once (created exclusively, so two servers starting at once agree on one value).
std::string readOrCreateSecret(const std::string &path);
