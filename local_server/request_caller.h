#pragma once

#include "jwt.h"

#include <string>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

enum class Role { Anon, Authenticated, ServiceRole };

// Who sent a request, from its apikey and bearer token.
struct Caller
{
    Role role = Role::Anon;
    std::string userId;    // "sub" of an authenticated token
    std::string sessionId; // "session_id" of an authenticated token
    Json claims;
};

struct CallerCheck
{
    enum class Outcome { Ok, NoApiKey, BadApiKey, BadToken, UnknownRole } outcome = Outcome::Ok;
    Jwt::Failure tokenFailure = Jwt::Failure::None; // for BadToken
    std::string role;                               // for UnknownRole
    Caller caller;
};

// The apikey (header, or query parameter as the gateway also accepts) must be a key of this
// server (role anon or service_role); the bearer token, when there is one, decides the role.
CallerCheck identifyCaller(const httplib::Request &request, const std::string &jwtSecret);

// Answers a refused apikey in the gateway's shape; true when it did (the request ends there).
bool refuseBadApiKey(const CallerCheck &check, httplib::Response &response);

// The bearer token alone (no apikey check), empty when the header is missing or not "Bearer".
std::string bearerToken(const httplib::Request &request);
