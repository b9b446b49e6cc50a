/*
 * Relays generation requests to the generative API, with the API key added here so that callers
 * never need to hold it. The route registered at the end passes each POST to handleGenerate, which
 * first checks the caller, then that an API key is configured, and only then contacts the
 * upstream. The upstream's status, body and content type go back to the caller unchanged. The
 * route keeps a reference to the ServerContext, so the context must outlive the server.
 */
#include "functions_proxy.h"

#include "api_errors.h"
#include "request_caller.h"
#include "url_text.h"

#include <httplib.h>

#include <openssl/crypto.h>

namespace {

struct Upstream
{
    std::string origin; // scheme://host[:port]
    std::string prefix; // path before /v1beta, without a trailing slash
};

Upstream splitBaseUrl(const std::string &url)
{
    const size_t scheme = url.find("://");
    const size_t pathStart =
        scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    Upstream upstream{url.substr(0, pathStart),
                      pathStart == std::string::npos ? "" : url.substr(pathStart)};
    while (!upstream.prefix.empty() && upstream.prefix.back() == '/')
        upstream.prefix.pop_back();
    return upstream;
}

// The function's key (the "key" parameter of the "apiUrl" row, readable by signed-in users
// only), or a signed-in user's or the service's token.
bool authorized(const ServerContext &context, const httplib::Request &request)
{
    const std::string key = request.get_param_value("key");
    // The sizes are compared first because CRYPTO_memcmp reads key.size() bytes from both sides.
    // An empty key is refused, so a backend without a function key is not opened by leaving the
    // parameter blank.
    if (!key.empty() && key.size() == context.functionKey.size() &&
        CRYPTO_memcmp(key.data(), context.functionKey.data(), key.size()) == 0)
        return true;
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    return check.outcome == CallerCheck::Outcome::Ok && !bearerToken(request).empty() &&
           (check.caller.role == Role::ServiceRole ||
            (check.caller.role == Role::Authenticated && !check.caller.userId.empty()));
}

void handleGenerate(const ServerContext &context, const httplib::Request &request,
                    httplib::Response &response)
{
    if (!authorized(context, request))
        return sendJson(
            response, 401,
            Json{{"code", 401}, {"message", "Missing or invalid key for this function"}});
    const ServerOptions &options = context.options;
    if (options.geminiApiKey.empty())
        return sendJson(
            response, 503,
            Json{{"message", "Generation is not enabled on this backend: set GEMINI_API_KEY in the "
                             "environment of quelvo-backend (and optionally QUELVO_GEMINI_MODEL, "
                             "default gemini-2.5-flash), then restart it."}});

    const Upstream upstream = splitBaseUrl(options.geminiBaseUrl);
    httplib::Client client(upstream.origin);
    client.set_connection_timeout(30);
    client.set_read_timeout(600);
    client.set_write_timeout(60);
    // A redirect is handed to the caller as it came, so the API key header goes to the configured
    // origin only.
    client.set_follow_location(false);
    const httplib::Headers headers{{"x-goog-api-key", options.geminiApiKey}};
    std::string contentType = request.get_header_value("Content-Type");
    if (contentType.empty())
        contentType = "application/json";
    const std::string path = upstream.prefix + "/v1beta/models/" +
                             percentEncode(options.geminiModel) + ":generateContent";
    const httplib::Result result = client.Post(path, headers, request.body, contentType);
    // False only when no HTTP answer arrived. An error status from the upstream is an answer and
    // is relayed below.
    if (!result)
        return sendJson(response, 502,
                        Json{{"message", "The generative API could not be reached: " +
                                             httplib::to_string(result.error())}});
    response.status = result->status;
    const std::string upstreamType = result->get_header_value("Content-Type");
    response.set_content(result->body,
                         upstreamType.empty() ? "application/json" : upstreamType.c_str());
}

} // namespace

void registerFunctionsProxy(httplib::Server &server, ServerContext &context)
{
    server.Post("/functions/v1/generate",
                [&context](const httplib::Request &request, httplib::Response &response) {
                    handleGenerate(context, request, response);
                });
}
