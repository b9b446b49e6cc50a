/*
 * Writes the JSON answers of the server. The REST, authentication and gateway errors each have
 * their own body shape, and all of them end in sendJson, which sets status and content.
 */
#include "api_errors.h"

#include <httplib.h>

void sendJson(httplib::Response &response, int status, const Json &body, const char *contentType)
{
    response.status = status;
    // Invalid UTF-8 in a value is replaced; the default handler would throw while the answer is
    // being built.
    response.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), contentType);
}

void sendRestError(httplib::Response &response, const RestError &error)
{
    Json body = Json::object();
    body["code"] = error.code;
    // Absent details and hint are sent as null, so the four members are present in each body.
    body["details"] = error.details ? Json(*error.details) : Json(nullptr);
    body["hint"] = error.hint ? Json(*error.hint) : Json(nullptr);
    body["message"] = error.message;
    sendJson(response, error.status, body);
}

void sendAuthError(const httplib::Request &request, httplib::Response &response,
                   const AuthError &error)
{
    // A request without the header gives an empty string and gets the older shape.
    const std::string version = request.get_header_value("X-Supabase-Api-Version");
    Json body = Json::object();
    // Dates in ISO form compare as text.
    if (!version.empty() && version >= "2024-01-01") {
        response.set_header("X-Supabase-Api-Version", "2024-01-01");
        body["code"] = error.errorCode;
        body["message"] = error.message;
    } else {
        body["code"] = error.status;
        body["error_code"] = error.errorCode;
        body["msg"] = error.message;
    }
    // Copied last, so an extra member would replace a standard one of the same name.
    for (const auto &[key, value] : error.extra.items())
        body[key] = value;
    response.set_header("x-sb-error-code", error.errorCode);
    sendJson(response, error.status, body);
}

void sendGatewayError(httplib::Response &response, const std::string &message,
                      const std::string &hint)
{
    sendJson(response, 401, Json{{"message", message}, {"hint", hint}});
}
