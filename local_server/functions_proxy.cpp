#include "functions_proxy.h"

#include "api_errors.h"
#include "chat_completions.h"
#include "generate_charges.h"
#include "request_caller.h"
#include "upstream_api.h"
#include "url_text.h"

#include <httplib.h>

#include <memory>

namespace {

// Who may call: a signed-in user, charged, or the operator with the service key, who could set
// any balance anyway and is not charged. Nobody else (no token, a bad one, the anonymous key).
struct Payer
{
    bool allowed = false;
    std::string userId; // empty for the operator
};

Payer payerOf(const ServerContext &context, const httplib::Request &request)
{
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    if (check.outcome != CallerCheck::Outcome::Ok || bearerToken(request).empty())
        return {};
    if (check.caller.role == Role::ServiceRole)
        return {true, {}};
    if (check.caller.role == Role::Authenticated && !check.caller.userId.empty())
        return {true, check.caller.userId};
    return {};
}

void sendRefusal(httplib::Response &response, int status, const std::string &message)
{
    sendJson(response, status, Json{{"error", Json{{"code", status}, {"message", message}}}});
}

const char *const notEnabled =
    "Generation is not enabled on this backend: set GEMINI_API_KEY in the environment of "
    "quelvo-backend (and optionally QUELVO_GEMINI_MODEL, default gemini-2.5-flash), or set "
    "QUELVO_MODEL_PROVIDER=openai with QUELVO_OPENAI_BASE_URL, QUELVO_OPENAI_MODEL and, when "
    "the model server needs one, QUELVO_OPENAI_API_KEY; then restart it.";

void sendUnreachable(httplib::Response &response, const UpstreamApi::Reply &reply)
{
    sendJson(response, 502,
             Json{{"message", "The generative API could not be reached: " + reply.failure}});
}

// Both forwarders answer whether the model gave an answer to pay for: not when it could not be
// reached or failed on its side (5xx).
bool forwardToGemini(const ServerOptions &options, const httplib::Request &request,
                     httplib::Response &response)
{
    std::string contentType = request.get_header_value("Content-Type");
    if (contentType.empty())
        contentType = "application/json";
    const std::string path =
        "/v1beta/models/" + percentEncode(options.geminiModel) + ":generateContent";
    const UpstreamApi::Reply reply =
        UpstreamApi(options.geminiBaseUrl, options.modelTimeout)
            .post(path, {{"x-goog-api-key", options.geminiApiKey}}, request.body, contentType);
    if (!reply.reached) {
        sendUnreachable(response, reply);
        return false;
    }
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.empty() ? "application/json"
                                                               : reply.contentType.c_str());
    return reply.status < 500;
}

bool forwardToOpenAi(const ServerOptions &options, const httplib::Request &request,
                     httplib::Response &response)
{
    const ChatCompletions::Request chat =
        ChatCompletions::fromGenerateContent(request.body, options.openaiModel);
    if (!chat.ok) {
        sendRefusal(response, 400, chat.problem);
        return false;
    }
    UpstreamApi::Headers headers;
    if (!options.openaiApiKey.empty())
        headers.emplace_back("Authorization", "Bearer " + options.openaiApiKey);
    const UpstreamApi::Reply reply =
        UpstreamApi(options.openaiBaseUrl, options.modelTimeout)
            .post("/chat/completions", headers, chat.body, "application/json");
    if (!reply.reached) {
        sendUnreachable(response, reply);
        return false;
    }
    const ChatCompletions::Answer answer =
        ChatCompletions::toGenerateContent(reply.status, reply.body, options.openaiApiKey);
    response.status = answer.status;
    response.set_content(answer.body, "application/json; charset=utf-8");
    return reply.status < 500;
}

void handleGenerate(const ServerContext &context, GenerateCharges &charges,
                    const httplib::Request &request, httplib::Response &response)
{
    const Payer payer = payerOf(context, request);
    if (!payer.allowed)
        return sendJson(response, 401,
                        Json{{"code", 401}, {"message", "Sign in to use this function"}});
    const ServerOptions &options = context.options;
    const bool openAi = options.modelProvider == ModelProvider::OpenAi;
    const bool enabled = openAi ? !options.openaiBaseUrl.empty() && !options.openaiModel.empty()
                                : !options.geminiApiKey.empty();
    if (!enabled)
        return sendJson(response, 503, Json{{"message", notEnabled}});

    if (payer.userId.empty()) {
        if (openAi)
            forwardToOpenAi(options, request, response);
        else
            forwardToGemini(options, request, response);
        return;
    }
    const std::string &userId = payer.userId;
    const bool free = GenerateCharges::isFree(request.get_header_value("x-quelvo-operation"));
    switch (charges.admit(userId, free)) {
    case GenerateCharges::Verdict::RateLimited:
        return sendRefusal(response, 429,
                           "Too many requests: at most " +
                               std::to_string(options.rateLimitPerMinute) +
                               " a minute; try again shortly");
    case GenerateCharges::Verdict::FreeCapReached:
        return sendRefusal(response, 429,
                           "The free requests of today are used up (" +
                               std::to_string(options.freeCallsPerDay) + " a day)");
    case GenerateCharges::Verdict::InsufficientCredits:
        return sendRefusal(response, 402, "INSUFFICIENT_CREDITS");
    case GenerateCharges::Verdict::Charged:
    case GenerateCharges::Verdict::Free:
        break;
    }
    const bool answered = openAi ? forwardToOpenAi(options, request, response)
                                 : forwardToGemini(options, request, response);
    if (!answered && !free)
        charges.refund(userId);
}

} // namespace

void registerFunctionsProxy(httplib::Server &server, ServerContext &context)
{
    auto charges = std::make_shared<GenerateCharges>(
        context.store, context.options.rateLimitPerMinute, context.options.freeCallsPerDay);
    server.Post("/functions/v1/generate",
                [&context, charges](const httplib::Request &request, httplib::Response &response) {
                    handleGenerate(context, *charges, request, response);
                });
}
