#include "functions_proxy.h"

#include "api_errors.h"
#include "chat_completions.h"
#include "request_caller.h"
#include "upstream_api.h"
#include "url_text.h"

#include <httplib.h>

#include <openssl/crypto.h>

namespace {

// The function's key (the "key" parameter of the "apiUrl" row, readable by signed-in users
// only), or a signed-in user's or the service's token.
bool authorized(const ServerContext &context, const httplib::Request &request)
{
    const std::string key = request.get_param_value("key");
    if (!key.empty() && key.size() == context.functionKey.size() &&
        CRYPTO_memcmp(key.data(), context.functionKey.data(), key.size()) == 0)
        return true;
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    return check.outcome == CallerCheck::Outcome::Ok && !bearerToken(request).empty() &&
           (check.caller.role == Role::ServiceRole ||
            (check.caller.role == Role::Authenticated && !check.caller.userId.empty()));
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

void forwardToGemini(const ServerOptions &options, const httplib::Request &request,
                     httplib::Response &response)
{
    std::string contentType = request.get_header_value("Content-Type");
    if (contentType.empty())
        contentType = "application/json";
    const std::string path =
        "/v1beta/models/" + percentEncode(options.geminiModel) + ":generateContent";
    const UpstreamApi::Reply reply =
        UpstreamApi(options.geminiBaseUrl)
            .post(path, {{"x-goog-api-key", options.geminiApiKey}}, request.body, contentType);
    if (!reply.reached)
        return sendUnreachable(response, reply);
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.empty() ? "application/json"
                                                               : reply.contentType.c_str());
}

void forwardToOpenAi(const ServerOptions &options, const httplib::Request &request,
                     httplib::Response &response)
{
    const ChatCompletions::Request chat =
        ChatCompletions::fromGenerateContent(request.body, options.openaiModel);
    if (!chat.ok)
        return sendJson(response, 400,
                        Json{{"error", Json{{"code", 400}, {"message", chat.problem}}}});
    UpstreamApi::Headers headers;
    if (!options.openaiApiKey.empty())
        headers.emplace_back("Authorization", "Bearer " + options.openaiApiKey);
    const UpstreamApi::Reply reply =
        UpstreamApi(options.openaiBaseUrl)
            .post("/chat/completions", headers, chat.body, "application/json");
    if (!reply.reached)
        return sendUnreachable(response, reply);
    const ChatCompletions::Answer answer =
        ChatCompletions::toGenerateContent(reply.status, reply.body, options.openaiApiKey);
    response.status = answer.status;
    response.set_content(answer.body, "application/json; charset=utf-8");
}

void handleGenerate(const ServerContext &context, const httplib::Request &request,
                    httplib::Response &response)
{
    if (!authorized(context, request))
        return sendJson(
            response, 401,
            Json{{"code", 401}, {"message", "Missing or invalid key for this function"}});
    const ServerOptions &options = context.options;
    const bool openAi = options.modelProvider == ModelProvider::OpenAi;
    const bool enabled = openAi ? !options.openaiBaseUrl.empty() && !options.openaiModel.empty()
                                : !options.geminiApiKey.empty();
    if (!enabled)
        return sendJson(response, 503, Json{{"message", notEnabled}});
    if (openAi)
        forwardToOpenAi(options, request, response);
    else
        forwardToGemini(options, request, response);
}

} // namespace

void registerFunctionsProxy(httplib::Server &server, ServerContext &context)
{
    server.Post("/functions/v1/generate",
                [&context](const httplib::Request &request, httplib::Response &response) {
                    handleGenerate(context, request, response);
                });
}
