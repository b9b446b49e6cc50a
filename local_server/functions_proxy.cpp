/*
 * Serves the generate endpoint: it decides who pays, takes the charge, asks the configured model
 * and undoes the charge if no usable answer was delivered. handleGenerate runs the checks in order
 * of cost (caller, configuration, request shape, admission), so a refusal before admission has
 * nothing to undo. forward() then picks a provider; both providers fill the response themselves
 * and report back only whether it is worth paying for and whether the caller left. One
 * GenerateCharges object is shared by all requests, because the per-minute limit lives in its
 * memory.
 */
#include "functions_proxy.h"

#include "api_errors.h"
#include "auth_users.h"
#include "caller_connection.h"
#include "chat_completions.h"
#include "generate_charges.h"
#include "generate_content.h"
#include "request_caller.h"
#include "upstream_api.h"
#include "url_text.h"

#include <httplib.h>

#include <memory>

namespace {

// Who may call: a signed-in user, charged, or the operator with the service key, who could set
// any balance anyway and is not charged. Nobody else (no token, a bad one, the anonymous key,
// the token of a session that was signed out or of a user who is gone).
struct Payer
{
    // False by default, so an early return of {} in payerOf means refused.
    bool allowed = false;
    std::string userId; // empty for the operator
};

// Turns the request's token into a payer. The store lock taken for the session check ends with
// this function, so it is not held during the slow model call.
Payer payerOf(const ServerContext &context, const httplib::Request &request)
{
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    if (check.outcome != CallerCheck::Outcome::Ok || bearerToken(request).empty())
        return {};
    // The empty user id is what marks the operator: handleGenerate skips charging on it.
    if (check.caller.role == Role::ServiceRole)
        return {true, {}};
    // A signed-in caller without a user id must be refused here, since with an empty id it would
    // pass for the operator and go uncharged.
    if (check.caller.role != Role::Authenticated || check.caller.userId.empty() ||
        check.caller.sessionId.empty())
        return {};
    // As /auth/v1/user decides: a token outlives its session only until it is checked.
    auto lock = context.store.lock();
    // The token alone is not enough: both the user and the session must still be in the store,
    // looked up under one lock.
    if (!AuthUsers::findById(context.store, check.caller.userId) ||
        !AuthUsers::sessionExists(context.store, check.caller.sessionId))
        return {};
    return {true, check.caller.userId};
}

// Writes the same {"error":{"code","message"}} shape that ChatCompletions gives its errors, with
// the HTTP status repeated as the code.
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

// What came of asking the model: paid only for an answer the program can use (2xx with text).
struct Forwarded
{
    bool paid = false;
    bool cancelled = false; // the caller went away while the model worked
};

// Passes the body on as it came and returns the upstream's status and body unchanged, errors
// included. Only the result tells handleGenerate whether that answer is worth a credit.
Forwarded forwardToGemini(const ServerOptions &options, const httplib::Request &request,
                          httplib::Response &response, const UpstreamApi::Cancelled &cancelled)
{
    std::string contentType = request.get_header_value("Content-Type");
    if (contentType.empty())
        contentType = "application/json";
    const std::string path =
        "/v1beta/models/" + percentEncode(options.geminiModel) + ":generateContent";
    const UpstreamApi::Reply reply = UpstreamApi(options.geminiBaseUrl, options.modelTimeout)
                                         .post(path, {{"x-goog-api-key", options.geminiApiKey}},
                                               request.body, contentType, cancelled);
    // No status came back, so the caller gets a 502. The cancelled flag goes along so that
    // handleGenerate can tell a caller who left from an upstream that failed.
    if (!reply.reached) {
        sendUnreachable(response, reply);
        return {false, reply.cancelled};
    }
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.empty() ? "application/json"
                                                               : reply.contentType.c_str());
    // A 2xx alone does not make the call paid: a 200 whose body carries no text gives the credit
    // back. The cancelled member keeps its default, false.
    return {reply.status >= 200 && reply.status <= 299 &&
            GenerateContent::answerHasText(reply.body)};
}

// Does the same job as forwardToGemini, with a translation before and after the call, so the
// program sees one answer shape for either provider.
Forwarded forwardToOpenAi(const ServerOptions &options, const httplib::Request &request,
                          httplib::Response &response, const UpstreamApi::Cancelled &cancelled)
{
    const ChatCompletions::Request chat =
        ChatCompletions::fromGenerateContent(request.body, options.openaiModel);
    // This happens after admission, so the default result (not paid) is what returns the credit.
    if (!chat.ok) {
        sendRefusal(response, 400, chat.problem);
        return {};
    }
    UpstreamApi::Headers headers;
    // A model server that needs no key gets no Authorization header at all, instead of an empty
    // bearer token.
    if (!options.openaiApiKey.empty())
        headers.emplace_back("Authorization", "Bearer " + options.openaiApiKey);
    const UpstreamApi::Reply reply =
        UpstreamApi(options.openaiBaseUrl, options.modelTimeout)
            .post("/chat/completions", headers, chat.body, "application/json", cancelled);
    if (!reply.reached) {
        sendUnreachable(response, reply);
        return {false, reply.cancelled};
    }
    // The key goes along only to be cut out of error messages, which may quote it.
    const ChatCompletions::Answer answer =
        ChatCompletions::toGenerateContent(reply.status, reply.body, options.openaiApiKey);
    response.status = answer.status;
    response.set_content(answer.body, "application/json; charset=utf-8");
    // Judged on the translated answer, not on the upstream's: a 200 without a chat completion has
    // become a 502 by now and is not paid.
    return {answer.status >= 200 && answer.status <= 299 &&
            GenerateContent::answerHasText(answer.body)};
}

Forwarded forward(const ServerOptions &options, const httplib::Request &request,
                  httplib::Response &response, const UpstreamApi::Cancelled &cancelled)
{
    if (options.modelProvider == ModelProvider::OpenAi)
        return forwardToOpenAi(options, request, response, cancelled);
    return forwardToGemini(options, request, response, cancelled);
}

const char *const freeCallsUsedUp = "The free repairs that come with your paid changes are used "
                                    "up; an update costs one credit";

// Each check answers and returns by itself. From a successful admit() on, each path must reach the
// giveBack decision at the end, or a failed call would stay charged.
void handleGenerate(const ServerContext &context, GenerateCharges &charges,
                    const httplib::Request &request, httplib::Response &response)
{
    const Payer payer = payerOf(context, request);
    if (!payer.allowed)
        return sendJson(response, 401,
                        Json{{"code", 401}, {"message", "Sign in to use this function"}});
    const ServerOptions &options = context.options;
    // Must choose the provider by the same test as forward(), or a request could go to a provider
    // whose settings were not checked. The OpenAI key is not required here, as some servers need
    // none.
    const bool enabled = options.modelProvider == ModelProvider::OpenAi
                             ? !options.openaiBaseUrl.empty() && !options.openaiModel.empty()
                             : !options.geminiApiKey.empty();
    if (!enabled)
        return sendJson(response, 503, Json{{"message", notEnabled}});
    const GenerateContent::RequestCheck check =
        GenerateContent::checkRequest(request.body, size_t(options.maxPromptBytes));
    if (!check.accepted())
        return sendRefusal(response, check.status, check.problem);

    const CallerConnection connection(request);
    // Captures connection by reference, so connection has to outlive the forward calls that poll
    // it.
    const UpstreamApi::Cancelled callerGone = [&connection] { return connection.closed(); };
    // The operator's call is neither admitted nor recorded, so no rate limit applies and there is
    // nothing to give back.
    if (payer.userId.empty()) {
        forward(options, request, response, callerGone);
        return;
    }
    const std::string &userId = payer.userId;
    const bool free = GenerateCharges::isFree(request.get_header_value("x-quelvo-operation"));
    const GenerateCharges::Admission admission = charges.admit(userId, free);
    // The four refusals return without giveBack, because admit() records and charges nothing for
    // them; only Charged and Free go on to the model.
    switch (admission.verdict) {
    case GenerateCharges::Verdict::RateLimited:
        return sendRefusal(response, 429,
                           "Too many requests: at most " +
                               std::to_string(options.rateLimitPerMinute) +
                               " a minute; try again shortly");
    case GenerateCharges::Verdict::FreeCapReached:
        return sendRefusal(response, 429,
                           "The free requests of today are used up (" +
                               std::to_string(options.freeCallsPerDay) + " a day)");
    // Carries a status text that the other 429 answers lack, so the program can tell this case
    // from a rate limit or the daily cap.
    case GenerateCharges::Verdict::FreeCallsUsedUp:
        return sendJson(response, 429,
                        Json{{"error", Json{{"code", 429},
                                            {"status", "FREE_CALLS_USED_UP"},
                                            {"message", freeCallsUsedUp}}}});
    case GenerateCharges::Verdict::InsufficientCredits:
        return sendRefusal(response, 402, "INSUFFICIENT_CREDITS");
    case GenerateCharges::Verdict::Charged:
    case GenerateCharges::Verdict::Free:
        break;
    }
    const Forwarded forwarded = forward(options, request, response, callerGone);
    // Stopped by the user: the answer is not handed out, so it is not paid for.
    const bool gone = forwarded.cancelled || connection.closed();
    // Replaces whatever forward() wrote, even a good answer that came just as the caller left.
    if (gone)
        sendRefusal(response, 499, "The caller went away before the answer; nothing was charged");
    // For example, an upstream 500 or a closed connection undoes the admission, while a 200 with
    // text on an open connection keeps it. Free calls are undone too, so a failure does not use up
    // the allowance.
    if (gone || !forwarded.paid)
        charges.giveBack(userId, admission);
}

} // namespace

// Call it before the server starts to listen. The handler keeps a reference to context, which must
// outlive the server.
void registerFunctionsProxy(httplib::Server &server, ServerContext &context)
{
    const ServerOptions &options = context.options;
    // Shared ownership, because the handler is stored as a copyable function and must keep the
    // object alive after this returns. Limits is filled by position with plain ints, so reordering
    // its fields would swap limits without a compile error.
    auto charges = std::make_shared<GenerateCharges>(
        context.store, GenerateCharges::Limits{options.rateLimitPerMinute, options.freeCallsPerDay,
                                               options.freeCallsPerPaidCall, options.freeCallDays});
    server.Post("/functions/v1/generate",
                [&context, charges](const httplib::Request &request, httplib::Response &response) {
                    handleGenerate(context, *charges, request, response);
                });
}
