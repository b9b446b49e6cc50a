/*
 * Stores users, sessions and refresh tokens through SQL and builds the JSON that describes them to
 * clients. Lookups turn a row into a UserRecord, and the same record feeds both the user object
 * and the claims of an access token. Issuing a session writes its rows first and then signs a
 * token carrying the session id, which ties the token to a row that can later be looked up or
 * deleted. Times stay whole seconds in the database and become ISO text only in the user object.
 */
#include "auth_users.h"

#include "json_text.h"
#include "jwt.h"
#include "secure_random.h"
#include "sha256.h"
#include "time_text.h"

namespace {

// The order is a contract: fromRow reads these columns by position and insert binds its values in
// the same sequence. A new column has to be added in all three places, along with another
// placeholder in the INSERT.
constexpr const char *kColumns =
    "id, email, password_hash, created_at, updated_at, confirmation_sent_at, confirmed_at, "
    "last_sign_in_at, user_metadata";

std::optional<std::int64_t> optionalInteger(const SqlValue &value)
{
    if (const auto *integer = std::get_if<std::int64_t>(&value))
        return *integer;
    return std::nullopt;
}

// The first five columns must hold exactly the expected type, since std::get throws
// std::bad_variant_access on a NULL. The three times after them may be NULL and then become
// nullopt.
UserRecord fromRow(const SqlRow &row)
{
    UserRecord user;
    user.id = std::get<std::string>(row[0]);
    user.email = std::get<std::string>(row[1]);
    user.passwordHash = std::get<std::string>(row[2]);
    user.createdAt = std::get<std::int64_t>(row[3]);
    user.updatedAt = std::get<std::int64_t>(row[4]);
    user.confirmationSentAt = optionalInteger(row[5]);
    user.confirmedAt = optionalInteger(row[6]);
    user.lastSignInAt = optionalInteger(row[7]);
    if (const auto *text = std::get_if<std::string>(&row[8])) {
        Json metadata = JsonText::parse(*text);
        // Metadata that is NULL or parses to something other than an object leaves the record's
        // default, an empty object, so later code can rely on an object.
        if (metadata.is_object())
            user.userMetadata = std::move(metadata);
    }
    return user;
}

// The condition is pasted into the SQL text, so it must be a fixed string such as "email = ?" with
// one placeholder. Outside data belongs in the value, which is bound separately.
std::optional<UserRecord> findOne(Store &store, const std::string &where, const std::string &value)
{
    const auto rows =
        store.query(std::string("SELECT ") + kColumns + " FROM auth_users WHERE " + where, {value});
    if (rows.empty())
        return std::nullopt;
    return fromRow(rows.front());
}

Json timeOrNull(const std::optional<std::int64_t> &seconds)
{
    return seconds ? Json(isoTimeUtc(*seconds)) : Json(nullptr);
}

} // namespace

namespace AuthUsers {

std::optional<UserRecord> findByEmail(Store &store, const std::string &email)
{
    return findOne(store, "email = ?", email);
}

std::optional<UserRecord> findById(Store &store, const std::string &id)
{
    return findOne(store, "id = ?", id);
}

void insert(Store &store, const UserRecord &user)
{
    // An empty optional is written as SQL NULL, which optionalInteger turns back into nullopt on
    // reading.
    auto optional = [](const std::optional<std::int64_t> &v) -> SqlValue {
        return v ? SqlValue(*v) : SqlValue(nullptr);
    };
    store.execute(std::string("INSERT INTO auth_users (") + kColumns +
                      ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {user.id, user.email, user.passwordHash, user.createdAt, user.updatedAt,
                   optional(user.confirmationSentAt), optional(user.confirmedAt),
                   optional(user.lastSignInAt), user.userMetadata.dump()});
}

// Leaves out the password hash, so the result can go into an answer. Optional times that aren't
// set are omitted rather than sent as null.
Json toJson(const UserRecord &user)
{
    Json identityData{{"email", user.email},
                      {"email_verified", user.confirmedAt.has_value()},
                      {"phone_verified", false},
                      {"sub", user.id}};
    Json identity{{"identity_id", user.id},
                  {"id", user.id},
                  {"user_id", user.id},
                  {"identity_data", identityData},
                  {"provider", "email"},
                  {"last_sign_in_at", isoTimeUtc(user.createdAt)},
                  {"created_at", isoTimeUtc(user.createdAt)},
                  {"updated_at", isoTimeUtc(user.updatedAt)},
                  {"email", user.email}};
    Json json = Json::object();
    json["id"] = user.id;
    json["aud"] = "authenticated";
    json["role"] = "authenticated";
    json["email"] = user.email;
    if (user.confirmedAt)
        json["email_confirmed_at"] = isoTimeUtc(*user.confirmedAt);
    json["phone"] = "";
    if (user.confirmationSentAt)
        json["confirmation_sent_at"] = isoTimeUtc(*user.confirmationSentAt);
    if (user.confirmedAt)
        json["confirmed_at"] = isoTimeUtc(*user.confirmedAt);
    if (user.lastSignInAt)
        json["last_sign_in_at"] = timeOrNull(user.lastSignInAt);
    json["app_metadata"] = Json{{"provider", "email"}, {"providers", Json::array({"email"})}};
    json["user_metadata"] = user.userMetadata;
    json["identities"] = Json::array({identity});
    json["created_at"] = isoTimeUtc(user.createdAt);
    json["updated_at"] = isoTimeUtc(user.updatedAt);
    json["is_anonymous"] = false;
    return json;
}

// With an empty session id a new session row is created; otherwise only another refresh token is
// added to the given session, whose row isn't checked here. Earlier refresh tokens of that session
// stay in the table, so retiring them is up to the caller.
Json issueSession(ServerContext &context, const UserRecord &user, std::string sessionId)
{
    const std::int64_t now = nowSeconds();
    if (sessionId.empty()) {
        sessionId = SecureRandom::uuid();
        context.store.execute(
            "INSERT INTO auth_sessions (id, user_id, created_at) VALUES (?, ?, ?)",
            {sessionId, user.id, now});
    }
    // Only the SHA-256 of the refresh token is stored. The plain token exists solely in the answer
    // and can't be recovered later, so a lookup has to hash the presented token first.
    const std::string refreshToken = SecureRandom::token(24);
    context.store.execute(
        "INSERT INTO auth_refresh_tokens (token_hash, session_id, created_at) VALUES (?, ?, ?)",
        {sha256Hex(refreshToken), sessionId, now});

    // Taken from the same clock reading as the claims: with now = 1000 and a lifetime of 3600, exp
    // and expires_at are both 4600 while expires_in stays 3600.
    const std::int64_t expiresAt = now + context.options.accessTokenTtl;
    Json claims = Json::object();
    claims["aud"] = "authenticated";
    claims["exp"] = expiresAt;
    claims["iat"] = now;
    claims["iss"] = context.baseUrl + "/auth/v1";
    claims["sub"] = user.id;
    claims["email"] = user.email;
    claims["phone"] = "";
    claims["app_metadata"] = Json{{"provider", "email"}, {"providers", Json::array({"email"})}};
    claims["user_metadata"] = user.userMetadata;
    claims["role"] = "authenticated";
    claims["aal"] = "aal1";
    claims["amr"] = Json::array({Json{{"method", "password"}, {"timestamp", now}}});
    claims["session_id"] = sessionId;
    claims["is_anonymous"] = false;

    Json answer = Json::object();
    answer["access_token"] = Jwt::sign(claims, context.jwtSecret);
    answer["token_type"] = "bearer";
    answer["expires_in"] = context.options.accessTokenTtl;
    answer["expires_at"] = expiresAt;
    answer["refresh_token"] = refreshToken;
    // Uses the record as passed in, without reloading it, so changes such as a new sign-in time
    // must already be set on it.
    answer["user"] = toJson(user);
    return answer;
}

bool sessionExists(Store &store, const std::string &sessionId)
{
    return !store.query("SELECT 1 FROM auth_sessions WHERE id = ?", {sessionId}).empty();
}

void deleteSession(Store &store, const std::string &sessionId)
{
    // Tokens go first because they are found through the session id; if the second statement
    // fails, a session without tokens remains rather than tokens without a session.
    store.execute("DELETE FROM auth_refresh_tokens WHERE session_id = ?", {sessionId});
    store.execute("DELETE FROM auth_sessions WHERE id = ?", {sessionId});
}

} // namespace AuthUsers
