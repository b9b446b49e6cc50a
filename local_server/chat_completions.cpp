/*
 * Translates one model call between two JSON shapes and keeps no state between calls. On the way
 * out, the first prompt text and the temperature become a chat-completions request, or a problem
 * text when there is no prompt. On the way back the upstream's status decides: a 2xx body is
 * reshaped, anything else is reduced to one message, stripped of the secret and wrapped under the
 * same status. Output is dumped with the replace handler, so invalid UTF-8 is substituted instead
 * of making dump throw.
 */
#include "chat_completions.h"

#include "json_text.h"
#include "json_value.h"

namespace ChatCompletions {

namespace {

std::string withoutSecret(std::string text, const std::string &secret)
{
    // An empty search text is found at every position, so the loop below would insert at the same
    // place without end.
    if (secret.empty())
        return text;
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
        text.replace(at, secret.size(), "[hidden]");
    return text;
}

// A missing usage object, a missing member or a number that is no JSON integer (12.0, say) counts
// as 0, so odd token counts never fail an answer.
long long count(const Json *usage, const char *name)
{
    const Json *value = usage ? jsonMember(*usage, name) : nullptr;
    return value && value->is_number_integer() ? value->get<long long>() : 0;
}

// What the upstream said went wrong: OpenAI's {"error":{"message"}}, a plain {"error":"…"} or
// {"message":"…"} of some model servers, else the body itself (an HTML page of a proxy, say).
std::string errorMessage(int status, std::string_view body)
{
    const Json parsed = JsonText::parse(body);
    if (!parsed.is_discarded()) {
        const Json *error = jsonMember(parsed, "error");
        const Json *message = error ? jsonMember(*error, "message") : nullptr;
        if (message && message->is_string())
            return message->get<std::string>();
        if (error && error->is_string())
            return error->get<std::string>();
        message = jsonMember(parsed, "message");
        if (message && message->is_string())
            return message->get<std::string>();
    }
    // Counted in bytes, so the cut can split a UTF-8 character; the dump in error() replaces the
    // broken piece.
    constexpr size_t longest = 2000;
    if (!body.empty())
        return std::string(body.substr(0, longest));
    return "The model server answered with status " + std::to_string(status);
}

Answer error(int status, const std::string &message)
{
    const Json body{{"error", Json{{"code", status}, {"message", message}}}};
    return {status, body.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

} // namespace

Request fromGenerateContent(std::string_view body, const std::string &model)
{
    if (JsonText::nestsDeeperThan(body))
        return {false, {}, JsonText::tooDeepMessage};
    const Json parsed = JsonText::parse(body);
    // jsonMember takes a reference, so each level is tested before the next; a missing one leaves
    // the later pointers null, down to the single check on text.
    const Json *content =
        parsed.is_discarded() ? nullptr : firstElement(jsonMember(parsed, "contents"));
    const Json *part = content ? firstElement(jsonMember(*content, "parts")) : nullptr;
    const Json *text = part ? jsonMember(*part, "text") : nullptr;
    if (!text || !text->is_string())
        return {false, {}, "The request has no prompt text (contents[0].parts[0].text)"};

    Json request{{"model", model},
                 {"messages", Json::array({Json{{"role", "user"}, {"content", *text}}})}};
    // Of generationConfig only a numeric temperature goes on; other settings are dropped.
    const Json *config = jsonMember(parsed, "generationConfig");
    const Json *temperature = config ? jsonMember(*config, "temperature") : nullptr;
    if (temperature && temperature->is_number())
        request["temperature"] = *temperature;
    return {true, request.dump(-1, ' ', false, Json::error_handler_t::replace), {}};
}

Answer toGenerateContent(int status, std::string_view body, const std::string &secret)
{
    if (status < 200 || status > 299)
        return error(status, withoutSecret(errorMessage(status, body), secret));

    const Json parsed = JsonText::parse(body);
    const Json *choice =
        parsed.is_discarded() ? nullptr : firstElement(jsonMember(parsed, "choices"));
    const Json *message = choice ? jsonMember(*choice, "message") : nullptr;
    const Json *text = message ? jsonMember(*message, "content") : nullptr;
    // An empty string still passes as text here; a missing or non-string content, such as null,
    // becomes the 502.
    if (!text || !text->is_string())
        return error(502, "The model server's answer has no text (choices[0].message.content)");

    const Json *usage = jsonMember(parsed, "usage");
    const long long promptTokens = count(usage, "prompt_tokens");
    const long long outputTokens = count(usage, "completion_tokens");
    const Json *total = usage ? jsonMember(*usage, "total_tokens") : nullptr;
    long long totalTokens = 0;
    // The upstream's own total wins. Without one, 12 prompt and 30 output tokens give 42, and a
    // sum too large for long long is reported as 0.
    if (total && total->is_number_integer())
        totalTokens = total->get<long long>();
    else if (__builtin_add_overflow(promptTokens, outputTokens, &totalTokens))
        totalTokens = 0;
    const Json answer{
        {"candidates",
         Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", *text}}})},
                                            {"role", "model"}}}}})},
        {"usageMetadata", Json{{"promptTokenCount", promptTokens},
                               {"candidatesTokenCount", outputTokens},
                               {"totalTokenCount", totalTokens}}}};
    return {status, answer.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

} // namespace ChatCompletions
