// Any text: the nesting scan agrees with the depth of the value nlohmann::json reads from it
// (small texts, where reading it recursively is safe), grows with the limit, and JsonText::parse
// never crashes and never gives a value deeper than its limit.
#include "json_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds)
{
    if (!holds)
        std::abort();
}

int depthOf(const Json &value)
{
    int deepest = 0;
    if (value.is_structured()) {
        for (const Json &element : value)
            deepest = std::max(deepest, depthOf(element));
        return deepest + 1;
    }
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const Json parsed = JsonText::parse(text);
    if (!parsed.is_discarded())
        require(depthOf(parsed) <= JsonText::maxDepth);
    require(!parsed.is_discarded() || JsonText::nestsDeeperThan(text) ||
            Json::parse(text, nullptr, false).is_discarded());
    bool deeper = true;
    for (int limit = 0; limit <= 8; ++limit) {
        const bool now = JsonText::nestsDeeperThan(text, limit);
        require(deeper || !now); // once within a limit, within every larger one
        deeper = now;
    }
    if (size > 4096)
        return 0;
    const Json reference = Json::parse(text, nullptr, false);
    if (reference.is_discarded())
        return 0;
    const int depth = depthOf(reference);
    for (int limit = 0; limit <= depth + 1; ++limit)
        require(JsonText::nestsDeeperThan(text, limit) == (depth > limit));
    return 0;
}
