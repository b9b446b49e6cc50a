#pragma once

#include "json_value.h"

#include <string_view>

// Every JSON text a client (or the model server) sends is parsed here. Deeply nested values
// are refused before any of them is built: copying, dumping and comparing a value recurse once
// per level, and a 100 KB body of brackets overflows a worker's stack.
namespace JsonText {

inline constexpr int maxDepth = 128;
inline constexpr const char *tooDeepMessage = "JSON nested deeper than 128 levels";

// Whether arrays and objects in `text` nest deeper than `depth`, counted outside strings
// without recursion; text that is not JSON is scanned all the same.
bool nestsDeeperThan(std::string_view text, int depth = maxDepth);
// The value; a discarded one when `text` is not JSON or nests deeper than maxDepth.
Json parse(std::string_view text);

} // namespace JsonText
