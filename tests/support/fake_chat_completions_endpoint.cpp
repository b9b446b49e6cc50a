/*
 * Builds canned replies in the shape of the chat completions API and picks the requests for that
 * API's path out of what the recording server received. The two builders are static and queue
 * nothing, so a test can change a reply before it hands it to the server.
 */
#include "fake_chat_completions_endpoint.h"

// The total is the sum of the two counts: the defaults 12 and 34 report 46 tokens.
CannedResponse FakeChatCompletionsEndpoint::answerResponse(const QString &text, qint64 promptTokens,
                                                           qint64 completionTokens)
{
    const Json body{
        {"id", "chatcmpl-1"},
        {"object", "chat.completion"},
        {"model", "fake-chat-model"},
        {"choices",
         Json::array({Json{{"index", 0},
                           {"message", Json{{"role", "assistant"}, {"content", toJson(text)}}},
                           {"finish_reason", "stop"}}})},
        {"usage", Json{{"prompt_tokens", promptTokens},
                       {"completion_tokens", completionTokens},
                       {"total_tokens", promptTokens + completionTokens}}}};
    return CannedResponse::json(200, body);
}

CannedResponse FakeChatCompletionsEndpoint::errorResponse(int status, const QString &message)
{
    return CannedResponse::json(status, Json{{"error", Json{{"message", toJson(message)},
                                                            {"type", "invalid_request_error"},
                                                            {"code", nullptr}}}});
}

std::vector<RecordedRequest> FakeChatCompletionsEndpoint::chatRequests() const
{
    std::vector<RecordedRequest> result;
    for (const RecordedRequest &request : m_server.requests()) {
        // Requests to other paths are skipped; the rest keep the server's order.
        if (request.path == path())
            result.push_back(request);
    }
    return result;
}
