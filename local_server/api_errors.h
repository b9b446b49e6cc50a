#pragma once

#include "json_value.h"

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

void sendJson(httplib::Response &response, int status, const Json &body,
              const char *contentType = "application/json; charset=utf-8");

// The REST interface's error body: {"code","details","hint","message"}.
struct RestError
{
    int status = 400;
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;
};
void sendRestError(httplib::Response &response, const RestError &error);

// The authentication service's error body. Without the API version header:
// {"code": status, "error_code", "msg"}; with "X-Supabase-Api-Version: 2024-01-01" or later:
// {"code": error_code, "message"}. Both carry the error code in the x-sb-error-code header.
struct AuthError
{
    int status = 400;
    std::string errorCode;
    std::string message;
    Json extra = Json::object(); // further members, e.g. "weak_password"
};
void sendAuthError(const httplib::Request &request, httplib::Response &response,
                   const AuthError &error);

// The API gateway's refusal of a missing or unknown apikey: {"message","hint"}.
void sendGatewayError(httplib::Response &response, const std::string &message,
                      const std::string &hint);
