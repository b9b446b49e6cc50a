// The local backend's translation of a model server's answer (outside input) and of the program's
// request: never a crash, always JSON, the generateContent shape on success, and the key never in
// an error passed on. The first byte picks the upstream status class.

#include "chat_completions.h"

#include "json_value.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const int statuses[] = {200, 201, 400, 401, 404, 429, 500, 503};
    const int status = statuses[data[0] % (sizeof statuses / sizeof statuses[0])];
    const std::string_view body(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string secret = "sk-zz9";

    const ChatCompletions::Answer answer = ChatCompletions::toGenerateContent(status, body, secret);
    const Json parsed = Json::parse(answer.body, nullptr, false);
    if (parsed.is_discarded())
        std::abort();
    if (answer.status == status && status < 300) {
        if (!parsed.at("candidates").at(0).at("content").at("parts").at(0).at("text").is_string())
            std::abort();
    } else {
        if (!parsed.at("error").at("message").is_string() ||
            parsed.at("error").at("code") != answer.status)
            std::abort();
        if (answer.body.find(secret) != std::string::npos)
            std::abort();
    }

    const ChatCompletions::Request request = ChatCompletions::fromGenerateContent(body, "model");
    if (request.ok) {
        const Json chat = Json::parse(request.body, nullptr, false);
        if (chat.is_discarded() || !chat.at("messages").at(0).at("content").is_string())
            std::abort();
    }
    return 0;
}
