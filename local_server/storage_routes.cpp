/*
 * Serves stored objects over HTTP and hands out signed addresses for them. A POST to the sign
 * route checks the caller and returns an address whose token is a JWT holding the path and its
 * expiry; a GET on the same route verifies that token and answers with the bytes. signedLogoUrl
 * builds the same kind of address without a request. Signing and verifying share
 * context.jwtSecret, so changing the secret ends all addresses given out before.
 */
#include "storage_routes.h"

#include "api_errors.h"
#include "json_text.h"
#include "request_caller.h"
#include "storage_objects.h"
#include "time_text.h"
#include "url_text.h"

#include <httplib.h>

namespace {

void storageError(httplib::Response &response, int status, const std::string &error,
                  const std::string &message)
{
    sendJson(response, status,
             Json{{"statusCode", std::to_string(status)}, {"error", error}, {"message", message}});
}

void serve(httplib::Response &response, const StorageObject &object)
{
    response.set_header("Cache-Control", "max-age=3600");
    response.set_content(object.bytes, object.contentType.c_str());
}

// "app/new logo.png" -> "app/new%20logo.png": each segment encoded, the slashes kept.
std::string encodePath(const std::string &path)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        // The last segment has no slash after it and takes the rest of the text. An empty segment
        // encodes to nothing, so "a//b" keeps both slashes.
        const size_t slash = path.find('/', start);
        out += percentEncode(
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return out;
        out += '/';
        start = slash + 1;
    }
}

std::string signToken(const ServerContext &context, const std::string &path, long long lifetime)
{
    // The claim holds the plain path, not the encoded one, because httplib decodes the request
    // path before handleSigned compares the two.
    const std::int64_t now = nowSeconds();
    return Jwt::sign(Json{{"url", path}, {"iat", now}, {"exp", now + lifetime}}, context.jwtSecret);
}

void handleSigned(ServerContext &context, const httplib::Request &request,
                  httplib::Response &response)
{
    const std::string path = request.matches[1];
    if (!request.has_param("token"))
        return storageError(response, 400, "Missing parameter",
                            "querystring must have required property 'token'");
    const Jwt::Verified token = Jwt::verify(request.get_param_value("token"), context.jwtSecret);
    if (!token)
        return storageError(response, 400, "InvalidJWT",
                            token.failure == Jwt::Failure::Expired ? "jwt expired"
                                                                   : "invalid signature");
    // A good signature is not enough: a token for one object must not open another. A token
    // without the claim yields an empty string, which cannot match, as the route's (.+) needs at
    // least one character.
    if (token.claims.value("url", std::string()) != path)
        return storageError(response, 400, "InvalidSignature",
                            "The url do not match the signature");
    if (const auto object = StorageObjects::signedObject(path))
        return serve(response, *object);
    storageError(response, 404, "not_found", "Object not found");
}

// Signing needs a signed-in user (or the service key), like a storage policy for the bucket.
void handleSign(ServerContext &context, const httplib::Request &request,
                httplib::Response &response)
{
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    if (refuseBadApiKey(check, response))
        return;
    const std::string path = request.matches[1];
    // A failed check, an anonymous caller and an unknown path share one answer, so a caller
    // without the right to sign does not learn which paths exist.
    if (check.outcome != CallerCheck::Outcome::Ok || check.caller.role == Role::Anon ||
        !StorageObjects::signedObject(path))
        return storageError(response, 400, "not_found", "Object not found");
    // Has to come before the parse, so that a body nested too deeply is refused without being
    // parsed.
    if (JsonText::nestsDeeperThan(request.body))
        return storageError(response, 400, "InvalidJSON", JsonText::tooDeepMessage);
    const Json body = JsonText::parse(request.body);
    // The default stays when expiresIn is absent or not an integer: 90.5 or "90" is ignored rather
    // than refused.
    long long lifetime = 60;
    if (body.is_object() && body.contains("expiresIn") && body["expiresIn"].is_number_integer())
        lifetime = body["expiresIn"].get<long long>();
    // The upper bound is 315,360,000 seconds, which also keeps now + lifetime far from overflow.
    if (lifetime < 1 || lifetime > 10LL * 365 * 24 * 3600)
        return storageError(response, 400, "InvalidRequest", "expiresIn is out of range");
    // This address is relative to /storage/v1, whereas signedLogoUrl returns a complete one.
    sendJson(response, 200,
             Json{{"signedURL", "/object/sign/" + encodePath(path) +
                                    "?token=" + signToken(context, path, lifetime)}});
}

} // namespace

std::string signedLogoUrl(const ServerContext &context, long long lifetime)
{
    const std::string &path = StorageObjects::logoPath();
    return context.baseUrl + "/storage/v1/object/sign/" + encodePath(path) +
           "?token=" + signToken(context, path, lifetime);
}

void registerStorageRoutes(httplib::Server &server, ServerContext &context)
{
    server.Get(R"(/storage/v1/object/public/(.+))",
               [](const httplib::Request &request, httplib::Response &response) {
                   if (const auto object = StorageObjects::publicObject(request.matches[1]))
                       return serve(response, *object);
                   storageError(response, 404, "not_found", "Object not found");
               });
    // The sign handlers keep a reference to `context`, which must outlive the server's use of
    // them.
    server.Get(R"(/storage/v1/object/sign/(.+))",
               [&context](const httplib::Request &request, httplib::Response &response) {
                   handleSigned(context, request, response);
               });
    server.Post(R"(/storage/v1/object/sign/(.+))",
                [&context](const httplib::Request &request, httplib::Response &response) {
                    handleSign(context, request, response);
                });
}
