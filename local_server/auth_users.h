#pragma once

#include "json_value.h"
#include "server_context.h"

#include <cstdint>
#include <optional>
#include <string>

// A user of the authentication service and the sessions issued to it. All functions expect
// the store's lock to be held.
struct UserRecord
{
    std::string id;
    std::string email;
    std::string passwordHash;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> confirmationSentAt;
    std::optional<std::int64_t> confirmedAt;
    std::optional<std::int64_t> lastSignInAt;
    Json userMetadata = Json::object();
};

namespace AuthUsers {

std::optional<UserRecord> findByEmail(Store &store, const std::string &email);
std::optional<UserRecord> findById(Store &store, const std::string &id);
void insert(Store &store, const UserRecord &user);

// The user object of the service's answers.
Json toJson(const UserRecord &user);

// A new session (or a new token pair for `sessionId`): the access token answer
// {access_token, token_type, expires_in, expires_at, refresh_token, user}.
Json issueSession(ServerContext &context, const UserRecord &user, std::string sessionId = {});

bool sessionExists(Store &store, const std::string &sessionId);
void deleteSession(Store &store, const std::string &sessionId);

} // namespace AuthUsers
