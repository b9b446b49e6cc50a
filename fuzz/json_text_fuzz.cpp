// Any text: on a JSON text the nesting scan agrees with the deepest nesting nlohmann::json's
// parser meets (every member counted, a repeated one too); it grows with the limit; and
// JsonText::parse never crashes and never gives a value deeper than its limit.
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

// The reference: the deepest nesting the JSON parser meets, every member counted (a value keeps
// only the last of a repeated member).
struct DeepestNesting : nlohmann::json_sax<Json>
{
    int level = 0;
    int deepest = 0;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override { return open(); }
    bool key(string_t &) override { return true; }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override
    {
        return false;
    }

    bool open()
    {
        deepest = std::max(deepest, ++level);
        return true;
    }
    bool close()
    {
        --level;
        return true;
    }
};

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
    // The parser stops at a NUL byte; the scan reads on, refusing more, never less.
    DeepestNesting reference;
    if (text.find('\0') != std::string_view::npos || !Json::sax_parse(text, &reference))
        return 0;
    for (int limit = 0; limit <= reference.deepest + 1; ++limit)
        require(JsonText::nestsDeeperThan(text, limit) == (reference.deepest > limit));
    return 0;
}
