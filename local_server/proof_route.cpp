#include "proof_route.h"

#include "api_errors.h"
#include "sha256.h"

#include <httplib.h>

void registerProofRoute(httplib::Server &server, const ServerContext &context)
{
    server.Get("/quelvo/v1/proof", [&context](const httplib::Request &request,
                                              httplib::Response &response) {
        const std::string nonce = request.get_param_value("nonce");
        // A nonce of the client's own making; a short one would let answers be
        // collected and replayed.
        if (nonce.size() < 32 || nonce.size() > 256)
            return sendJson(response, 400, Json{{"message", "nonce must be 32 to 256 characters"}});
        sendJson(response, 200, Json{{"proof", hexText(hmacSha256(nonce, context.proofKey))}});
    });
}
