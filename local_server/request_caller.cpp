/*
 * Works out who sent a request in two steps: the apikey must verify and carry one of two key
 * roles, then a bearer token, when present, replaces the key's claims as the source of the role.
 * The result is an outcome, and nothing is written to a response while it is found.
 * refuseBadApiKey answers the two apikey outcomes, so whoever calls identifyCaller has to handle
 * BadToken and UnknownRole too.
 */
#include "request_caller.h"

#include "api_errors.h"

#include <httplib.h>

#include <strings.h>

std::string bearerToken(const httplib::Request &request)
{
    const std::string header = request.get_header_value("Authorization");
    if (header.size() < 7 || strncasecmp(header.c_str(), "bearer ", 7) != 0)
        return {};
    // Extra blanks after the scheme are skipped, so "bearer   abc" gives "abc".
    size_t start = 7;
    while (start < header.size() && header[start] == ' ')
        ++start;
    return header.substr(start);
}

CallerCheck identifyCaller(const httplib::Request &request, const std::string &jwtSecret)
{
    CallerCheck check;
    std::string apiKey = request.get_header_value("apikey");
    if (apiKey.empty() && request.has_param("apikey"))
        apiKey = request.get_param_value("apikey");
    if (apiKey.empty()) {
        check.outcome = CallerCheck::Outcome::NoApiKey;
        return check;
    }
    const Jwt::Verified key = Jwt::verify(apiKey, jwtSecret);
    const std::string keyRole = key ? key.claims.value("role", std::string()) : std::string();
    if (keyRole != "anon" && keyRole != "service_role") {
        check.outcome = CallerCheck::Outcome::BadApiKey;
        return check;
    }

    const std::string token = bearerToken(request);
    // Without a bearer token the key speaks for the caller: an anon key gives Role::Anon, a
    // service_role key Role::ServiceRole.
    Json claims = key.claims;
    if (!token.empty()) {
        Jwt::Verified verified = Jwt::verify(token, jwtSecret);
        if (!verified) {
            // A token that fails ends the check here; it does not fall back to the role of the
            // key.
            check.outcome = CallerCheck::Outcome::BadToken;
            check.tokenFailure = verified.failure;
            return check;
        }
        claims = std::move(verified.claims);
    }
    const std::string role = claims.value("role", std::string());
    if (role == "anon") {
        check.caller.role = Role::Anon;
    } else if (role == "service_role") {
        check.caller.role = Role::ServiceRole;
    } else if (role == "authenticated") {
        check.caller.role = Role::Authenticated;
        // The other roles leave userId and sessionId empty.
        check.caller.userId = claims.value("sub", std::string());
        check.caller.sessionId = claims.value("session_id", std::string());
    } else {
        check.outcome = CallerCheck::Outcome::UnknownRole;
        check.role = role;
        return check;
    }
    check.caller.claims = std::move(claims);
    return check;
}

bool refuseBadApiKey(const CallerCheck &check, httplib::Response &response)
{
    if (check.outcome == CallerCheck::Outcome::NoApiKey) {
        sendGatewayError(response, "No API key found in request",
                         "No `apikey` request header or url param was found.");
        return true;
    }
    if (check.outcome == CallerCheck::Outcome::BadApiKey) {
        sendGatewayError(response, "Invalid API key",
                         "Double check your Supabase `anon` or `service_role` API key.");
        return true;
    }
    return false;
}
