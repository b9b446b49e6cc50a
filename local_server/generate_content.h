#pragma once

// The generateContent exchange as the generate function accepts and pays for it. Only the
// program's own request goes to the model, so that nobody reaches the operator's model with
// other settings (more candidates, tools, system instructions) through a signed-in account.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace GenerateContent {

struct RequestCheck
{
    int status = 200;    // 200 accepted; 400 not the program's request; 413 too large
    std::string problem; // why it was refused
    std::string prompt;  // contents[0].parts[0].text when accepted
    std::optional<double> temperature;

    bool accepted() const { return status == 200; }
};

// Accepts exactly {"contents":[{"parts":[{"text": non-empty}]}]} with an optional
// "generationConfig":{"temperature": 0 to 2}: one content, one part, no other member, no member
// twice. A body over `maxBytes` is refused before it is read.
RequestCheck checkRequest(std::string_view body, std::size_t maxBytes);

// Whether a model's answer holds what the program takes from it: a non-empty
// candidates[0].content.parts[0].text.
bool answerHasText(std::string_view body);

} // namespace GenerateContent
