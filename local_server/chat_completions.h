#pragma once

// The OpenAI-compatible chat-completions API seen through the generateContent shape the program
// speaks: its request becomes one user message, and the answer (or the error) comes back as
// Gemini would have sent it, so the program does not know which provider answered.

#include <string>
#include <string_view>

namespace ChatCompletions {

struct Request
{
    bool ok = false;
    std::string body;    // the chat-completions request when ok
    std::string problem; // why the program's request could not be turned into one
};

// {"model", "messages":[{"role":"user","content":prompt}], "temperature"} from the program's
// {"contents":[{"parts":[{"text":prompt}]}], "generationConfig":{"temperature"}}.
Request fromGenerateContent(std::string_view body, const std::string &model);

struct Answer
{
    int status = 200;
    std::string body; // JSON
};

// The upstream's answer in the generateContent shape: on success the first choice's message as
// the first candidate's first part, with the token counts; on an error its status with
// {"error":{"code","message"}} carrying the upstream's message. A success that is no chat
// completion becomes a 502. `secret` (the API key) is cut out of any message passed on.
Answer toGenerateContent(int status, std::string_view body, const std::string &secret);

} // namespace ChatCompletions
