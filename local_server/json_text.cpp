/*
 * Measures how deep a JSON text nests in one pass over its characters, and builds a value only
 * when that depth is within the limit.
 */
#include "json_text.h"

namespace JsonText {

bool nestsDeeperThan(std::string_view text, int depth)
{
    int level = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in "a\"[" does not end the string and its
            // bracket is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            // With a depth of 128, the 129th bracket open at once ends the scan.
            if (++level > depth)
                return true;
            break;
        case ']':
        case '}':
            if (level > 0)
                --level;
            break;
        default:
            break;
        }
    }
    return false;
}

Json parse(std::string_view text)
{
    if (nestsDeeperThan(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

} // namespace JsonText
