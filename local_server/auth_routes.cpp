/*
 * Serves sign-up, token, log-out, user and e-mail confirmation requests. The wrapper guarded
 * checks the API key where one is needed and turns a thrown AuthRefusal into the error answer, so
 * helpers can refuse at any depth. Store work takes the lock first and then a transaction, while
 * password hashing stays outside the lock. Where a change must outlast a refusal, the code commits
 * before it throws. With PKCE a sign-up runs from handleSignup through the mailed link to
 * handleVerify, whose code pkceGrant exchanges for a session.
 */
#include "auth_routes.h"

#include "api_errors.h"
#include "auth_users.h"
#include "json_text.h"
#include "mailbox.h"
#include "password_hash.h"
#include "request_caller.h"
#include "secure_random.h"
#include "sha256.h"
#include "time_text.h"
#include "url_text.h"

#include <httplib.h>

#include <algorithm>

namespace {

constexpr std::int64_t kFlowStateLifetime = 300;          // an auth code, as the real service
constexpr std::int64_t kConfirmationLifetime = 24 * 3600; // an e-mail link
constexpr size_t kMinimumPasswordLength = 6;

// Thrown inside a handler to answer with the service's error shape.
struct AuthRefusal
{
    AuthError error;
};

[[noreturn]] void refuse(int status, std::string errorCode, std::string message,
                         Json extra = Json::object())
{
    // AuthRefusal does not derive from std::exception, so only the matching handler in guarded
    // catches it, and refuse may be called only beneath that wrapper.
    throw AuthRefusal{
        AuthError{status, std::move(errorCode), std::move(message), std::move(extra)}};
}

Json parseBody(const httplib::Request &request)
{
    // An empty body counts as an empty object, so the caller reports the missing field and not a
    // JSON error.
    if (request.body.empty())
        return Json::object();
    Json body = JsonText::parse(request.body);
    // Valid JSON that is an array, a string or a number is refused too, since the handlers look
    // members up by name.
    if (!body.is_object())
        refuse(400, "bad_json",
               std::string("Could not parse request body as JSON") +
                   (JsonText::nestsDeeperThan(request.body)
                        ? std::string(": ") + JsonText::tooDeepMessage
                        : std::string()));
    return body;
}

// A missing member and null both read as an empty string; a number or another type refuses the
// request, so callers need to test only for empty.
std::string stringMember(const Json &body, const char *name)
{
    const auto it = body.find(name);
    if (it == body.end() || it->is_null())
        return {};
    if (!it->is_string())
        refuse(400, "bad_json",
               std::string("Could not parse request body as JSON: ") + name + " must be a string");
    return it->get<std::string>();
}

// Sign-up and sign-in both go through this, so one address in different letter case or with blanks
// around it finds the same account.
std::string normalizeEmail(std::string email)
{
    // The unsigned char parameter matters: std::isspace and std::tolower are undefined for
    // negative values, which bytes above 0x7F can be as plain char.
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    email.erase(email.begin(), std::find_if(email.begin(), email.end(), notSpace));
    // The base of the reverse iterator lies just past the last non-blank character. Text of blanks
    // alone is already empty by now, and the range is empty too.
    email.erase(std::find_if(email.rbegin(), email.rend(), notSpace).base(), email.end());
    std::transform(email.begin(), email.end(), email.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return email;
}

// Tests the form only: exactly one @ with something before it, and a domain with a dot inside.
bool plausibleEmail(const std::string &email)
{
    const size_t at = email.find('@');
    if (email.size() > 255 || at == 0 || at == std::string::npos ||
        email.find('@', at + 1) != std::string::npos)
        return false;
    const std::string domain = email.substr(at + 1);
    const size_t dot = domain.find('.');
    // The domains "b", ".b" and "b." fail and "b.c" passes. An empty domain has no dot, so back()
    // is never called on it.
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return false;
    // Refuses blanks, control characters and the punctuation of address lists; bytes above 0x7F
    // pass.
    return std::none_of(email.begin(), email.end(), [](unsigned char c) {
        return c <= ' ' || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '(' || c == ')' ||
               c == ',' || c == ';' || c == ':' || c == '\\' || c == '[' || c == ']';
    });
}

struct PkceChallenge
{
    std::string challenge;
    std::string method; // "s256" or "plain"; empty without PKCE
};

// Both values empty means a sign-up without PKCE; only one of them is an error. What is returned
// is therefore either empty in both members or complete.
PkceChallenge validatePkce(std::string challenge, std::string method)
{
    if (challenge.empty() && method.empty())
        return {};
    if (challenge.empty() || method.empty())
        refuse(400, "validation_failed",
               "PKCE flow requires code_challenge_method and code_challenge");
    // Stored in lower case, because pkceGrant later compares the method with "s256" exactly.
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (method != "s256" && method != "plain")
        refuse(400, "validation_failed", "code challenge method not supported");
    // 43 is the length of a 32-byte SHA-256 digest in base64url without padding.
    if (challenge.size() < 43 || challenge.size() > 128)
        refuse(400, "validation_failed", "code challenge has to be between 43 and 128 characters");
    return {std::move(challenge), std::move(method)};
}

// Where an e-mail link may send the browser: the app's own scheme, a loopback page, or the
// configured site; never an arbitrary web site (an open redirect carrying a sign-in code).
bool allowedRedirect(const ServerContext &context, const std::string &url)
{
    if (url.empty())
        return false;
    if (!context.options.siteUrl.empty() && url.rfind(context.options.siteUrl, 0) == 0)
        return true;
    // Text without a scheme, such as a relative path, is refused.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    // Other schemes are taken as belonging to an app, except these three, which a browser would
    // handle itself.
    if (scheme != "http" && scheme != "https")
        return scheme != "javascript" && scheme != "data" && scheme != "file";
    for (const char *host : {"://127.0.0.1", "://localhost", "://[::1]"}) {
        const std::string prefix = scheme + host;
        // The character after the host must start a port or a path, so a longer host name that
        // merely begins with "localhost" does not match.
        if (url.size() > prefix.size() && url.compare(0, prefix.size(), prefix) == 0 &&
            (url[prefix.size()] == ':' || url[prefix.size()] == '/'))
            return true;
        if (url.size() == prefix.size() && url == prefix)
            return true;
    }
    return false;
}

// The fallback for a link without a permitted target: the configured site, or else this server's
// own confirmation page.
std::string defaultRedirect(const ServerContext &context)
{
    return context.options.siteUrl.empty() ? context.baseUrl + "/auth/v1/confirmed"
                                           : context.options.siteUrl;
}

// Needs the store's lock. Returns the message for the mailbox, delivered after commit.
Json makeConfirmation(ServerContext &context, const UserRecord &user, const std::string &redirectTo,
                      const PkceChallenge &pkce)
{
    // The clear token goes only into the link; the table gets its hash, and handleVerify hashes
    // what comes back to find the row.
    const std::string token = SecureRandom::token(24);
    const std::int64_t now = nowSeconds();
    // Challenge and method are null together or set together. handleVerify depends on this when it
    // sees a challenge and reads the method as text.
    context.store.execute(
        "INSERT INTO auth_confirmations (token_hash, user_id, redirect_to, code_challenge, "
        "code_challenge_method, created_at) VALUES (?, ?, ?, ?, ?, ?)",
        {sha256Hex(token), user.id, redirectTo.empty() ? SqlValue(nullptr) : SqlValue(redirectTo),
         pkce.method.empty() ? SqlValue(nullptr) : SqlValue(pkce.challenge),
         pkce.method.empty() ? SqlValue(nullptr) : SqlValue(pkce.method), now});
    // Changes only the stored row, so a caller that needs the new time must load the user again.
    context.store.execute(
        "UPDATE auth_users SET confirmation_sent_at = ?, updated_at = ? WHERE id = ?",
        {now, now, user.id});
    // The target is percent-encoded so that its own ? and & stay inside this one parameter.
    std::string link = context.baseUrl + "/auth/v1/verify?token=" + token + "&type=signup";
    if (!redirectTo.empty())
        link += "&redirect_to=" + percentEncode(redirectTo);
    return Json{
        {"to", user.email}, {"type", "signup"}, {"link", link}, {"sent_at", isoTimeUtc(now)}};
}

// Checks the input, hashes the password, then decides under the lock. A new address gets a user,
// with a mail or a session depending on confirmEmail. An unconfirmed one gets another mail. A
// confirmed one gets a made-up answer, or a plain refusal when confirmation is off.
void handleSignup(ServerContext &context, const httplib::Request &request,
                  httplib::Response &response)
{
    const Json body = parseBody(request);
    std::string email = stringMember(body, "email");
    const std::string password = stringMember(body, "password");
    const PkceChallenge pkce = validatePkce(stringMember(body, "code_challenge"),
                                            stringMember(body, "code_challenge_method"));
    Json metadata = Json::object();
    // Metadata that is not an object is ignored, not refused.
    if (body.contains("data") && body["data"].is_object())
        metadata = body["data"];

    if (password.empty())
        refuse(422, "validation_failed", "Signup requires a valid password");
    // An empty or null phone passes, so a client may send the member unused.
    if (body.contains("phone") && !stringMember(body, "phone").empty())
        refuse(400, "phone_provider_disabled", "Phone signups are disabled");
    // Tested after trimming, so an address of blanks alone is reported as missing and not as
    // malformed.
    if (normalizeEmail(email).empty())
        refuse(400, "validation_failed", "To signup, please provide your email");
    email = normalizeEmail(email);
    if (!plausibleEmail(email))
        refuse(400, "email_address_invalid", "Unable to validate email address: invalid format");
    if (password.size() < kMinimumPasswordLength)
        refuse(422, "weak_password", "Password should be at least 6 characters.",
               Json{{"weak_password", Json{{"reasons", Json::array({"length"})}}}});
    std::string redirectTo = request.get_param_value("redirect_to");
    // A target that is not permitted is dropped without an error; handleVerify then uses the
    // default one.
    if (!allowedRedirect(context, redirectTo))
        redirectTo.clear();

    // The slow part runs before the lock, so sign-ups never hold up other requests.
    const std::string hash = PasswordHash::make(password, context.options.pbkdf2Iterations);

    Json answer;
    // Stays null unless a confirmation is made, which is what the is_object test after the commit
    // looks for.
    Json mail;
    {
        // The lookup and the insert share one lock, so two sign-ups for the same address cannot
        // both find it free. The transaction is declared after the lock and so ends before the
        // lock is released.
        auto lock = context.store.lock();
        Store::Transaction transaction(context.store);
        const std::int64_t now = nowSeconds();
        if (auto existing = AuthUsers::findByEmail(context.store, email)) {
            if (!context.options.confirmEmail)
                refuse(422, "user_already_exists", "User already registered");
            if (existing->confirmedAt) {
                // Same answer as for a new address, so sign-up does not reveal who is registered.
                UserRecord decoy = *existing;
                // The decoy is a copy that is never stored: its new id belongs to nobody, and the
                // times are set as if the user had just been created.
                decoy.id = SecureRandom::uuid();
                decoy.createdAt = decoy.updatedAt = now;
                decoy.confirmationSentAt = now;
                decoy.confirmedAt.reset();
                decoy.lastSignInAt.reset();
                decoy.userMetadata = metadata;
                answer = AuthUsers::toJson(decoy);
                answer["identities"] = Json::array();
            } else {
                // The user keeps the first password and metadata; what was sent this time is not
                // stored. Links mailed earlier stay in the table beside the new one.
                mail = makeConfirmation(context, *existing, redirectTo, pkce);
                // Loaded again to include the confirmation time that makeConfirmation wrote.
                answer = AuthUsers::toJson(*AuthUsers::findById(context.store, existing->id));
            }
        } else {
            UserRecord user;
            user.id = SecureRandom::uuid();
            user.email = email;
            user.passwordHash = hash;
            user.createdAt = user.updatedAt = now;
            user.userMetadata = metadata;
            if (context.options.confirmEmail) {
                AuthUsers::insert(context.store, user);
                mail = makeConfirmation(context, user, redirectTo, pkce);
                answer = AuthUsers::toJson(*AuthUsers::findById(context.store, user.id));
            } else {
                // Without e-mail confirmation the address counts as confirmed at once, and the
                // answer is a session instead of a bare user.
                user.confirmedAt = now;
                user.lastSignInAt = now;
                AuthUsers::insert(context.store, user);
                answer = AuthUsers::issueSession(context, user);
            }
        }
        transaction.commit();
    }
    // After the commit and outside the lock, so no mail goes out for a sign-up that was not stored
    // and other requests need not wait for the delivery.
    if (mail.is_object())
        Mailbox::deliver(context.options.dataDir, mail);
    sendJson(response, 200, answer);
}

// Takes the lock twice: briefly to read the user, and again to record the sign-in and issue the
// session. The password check between them runs without it.
Json passwordGrant(ServerContext &context, const Json &body)
{
    const std::string email = normalizeEmail(stringMember(body, "email"));
    const std::string password = stringMember(body, "password");
    if (email.empty())
        refuse(400, "validation_failed", "missing email or phone");

    // Declared outside the block so that the copy outlives the lock.
    std::optional<UserRecord> user;
    {
        auto lock = context.store.lock();
        user = AuthUsers::findByEmail(context.store, email);
    }
    if (!user) {
        // An unknown address still goes through burn and gets the same refusal as a wrong
        // password, so the answer does not tell which addresses exist.
        PasswordHash::burn(password, context.options.pbkdf2Iterations);
        refuse(400, "invalid_credentials", "Invalid login credentials");
    }
    if (!PasswordHash::verify(password, user->passwordHash))
        refuse(400, "invalid_credentials", "Invalid login credentials");
    // Comes after the password check, so only someone who knows the password learns that the
    // address is unconfirmed.
    if (!user->confirmedAt)
        refuse(400, "email_not_confirmed", "Email not confirmed");

    auto lock = context.store.lock();
    Store::Transaction transaction(context.store);
    const std::int64_t now = nowSeconds();
    context.store.execute("UPDATE auth_users SET last_sign_in_at = ?, updated_at = ? WHERE id = ?",
                          {now, now, user->id});
    // The copy is kept in step with the row, since issueSession is given this record and not a
    // fresh one.
    user->lastSignInAt = now;
    user->updatedAt = now;
    Json answer = AuthUsers::issueSession(context, *user);
    transaction.commit();
    return answer;
}

// Exchanges a refresh token for new tokens in the same session. Each token works once: it is
// marked as revoked here, and its second use ends the session.
Json refreshGrant(ServerContext &context, const Json &body)
{
    const std::string token = stringMember(body, "refresh_token");
    if (token.empty())
        refuse(400, "validation_failed", "refresh_token required");

    auto lock = context.store.lock();
    Store::Transaction transaction(context.store);
    // The join leaves out tokens whose session is gone, so they are answered like unknown ones.
    const auto rows =
        context.store.query("SELECT t.session_id, t.revoked, s.user_id FROM auth_refresh_tokens t "
                            "JOIN auth_sessions s ON s.id = t.session_id WHERE t.token_hash = ?",
                            {sha256Hex(token)});
    if (rows.empty())
        refuse(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    const std::string sessionId = std::get<std::string>(rows[0][0]);
    if (std::get<std::int64_t>(rows[0][1]) != 0) {
        // A used token coming back means two holders of it: end the session for both.
        AuthUsers::deleteSession(context.store, sessionId);
        // Committed before refusing; the exception would otherwise leave the deletion uncommitted
        // and the session alive.
        transaction.commit();
        refuse(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
    }
    const auto user = AuthUsers::findById(context.store, std::get<std::string>(rows[0][2]));
    if (!user)
        refuse(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    // Marked and not deleted, because the row is what lets a second use be told apart from an
    // unknown token.
    context.store.execute("UPDATE auth_refresh_tokens SET revoked = 1 WHERE token_hash = ?",
                          {sha256Hex(token)});
    // Passing the session id continues the existing session; the other grants leave it out.
    Json answer = AuthUsers::issueSession(context, *user, sessionId);
    transaction.commit();
    return answer;
}

// Exchanges the code from handleVerify for a session. The verifier shows that the caller is the
// client that sent the challenge at sign-up.
Json pkceGrant(ServerContext &context, const Json &body)
{
    const std::string authCode = stringMember(body, "auth_code");
    const std::string verifier = stringMember(body, "code_verifier");
    if (authCode.empty() || verifier.empty())
        refuse(400, "validation_failed",
               "invalid request: both auth code and code verifier should be non-empty");

    auto lock = context.store.lock();
    Store::Transaction transaction(context.store);
    const std::string codeHash = sha256Hex(authCode);
    const auto rows = context.store.query(
        "SELECT user_id, code_challenge, code_challenge_method, created_at FROM auth_flow_states "
        "WHERE auth_code_hash = ?",
        {codeHash});
    if (rows.empty())
        refuse(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    const std::int64_t now = nowSeconds();
    // A code is still good at exactly 300 seconds and expired at 301.
    if (now - std::get<std::int64_t>(rows[0][3]) > kFlowStateLifetime) {
        context.store.execute("DELETE FROM auth_flow_states WHERE auth_code_hash = ?", {codeHash});
        // Makes the removal of the expired row permanent before the refusal is thrown.
        transaction.commit();
        refuse(422, "flow_state_expired", "invalid flow state, flow state has expired");
    }
    const std::string &challenge = std::get<std::string>(rows[0][1]);
    const std::string &method = std::get<std::string>(rows[0][2]);
    // The raw digest is encoded, not its hex form, to match how a client builds an s256 challenge.
    // With "plain" the verifier itself must equal the challenge.
    const std::string computed = method == "s256" ? base64UrlEncode(sha256(verifier)) : verifier;
    if (computed != challenge)
        refuse(403, "bad_code_verifier",
               "code challenge does not match previously saved code verifier");

    // Deleting the row makes the code work only once; the commit below stores that together with
    // the new session.
    context.store.execute("DELETE FROM auth_flow_states WHERE auth_code_hash = ?", {codeHash});
    auto user = AuthUsers::findById(context.store, std::get<std::string>(rows[0][0]));
    if (!user)
        refuse(404, "user_not_found", "User not found");
    context.store.execute("UPDATE auth_users SET last_sign_in_at = ?, updated_at = ? WHERE id = ?",
                          {now, now, user->id});
    user->lastSignInAt = now;
    Json answer = AuthUsers::issueSession(context, *user);
    transaction.commit();
    return answer;
}

void handleToken(ServerContext &context, const httplib::Request &request,
                 httplib::Response &response)
{
    const std::string grant = request.get_param_value("grant_type");
    // Parsed before the grant is chosen, so broken JSON is reported first, whatever the grant
    // type. A missing grant type reads as empty and ends in the last branch.
    const Json body = parseBody(request);
    Json answer;
    if (grant == "password")
        answer = passwordGrant(context, body);
    else if (grant == "refresh_token")
        answer = refreshGrant(context, body);
    else if (grant == "pkce")
        answer = pkceGrant(context, body);
    else
        refuse(400, "invalid_credentials", "unsupported_grant_type");
    sendJson(response, 200, answer);
}

// Holds copies, so a handler can use it after requireUser has released the lock.
struct SignedInUser
{
    Caller caller;
    UserRecord user;
};

// The signed-in user of a request that needs one; refuses as the service does.
SignedInUser requireUser(ServerContext &context, const httplib::Request &request)
{
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    // A missing token is tested first because it has its own answer, 401, while a token that is
    // present but unusable gets 403.
    if (bearerToken(request).empty())
        refuse(401, "no_authorization", "This endpoint requires a valid Bearer token");
    if (check.outcome == CallerCheck::Outcome::BadToken) {
        const char *reason = check.tokenFailure == Jwt::Failure::Expired
                                 ? "token has invalid claims: token is expired"
                             : check.tokenFailure == Jwt::Failure::BadSignature
                                 ? "signature is invalid"
                                 : "token is malformed";
        refuse(403, "bad_jwt",
               std::string("invalid JWT: unable to parse or verify signature, ") + reason);
    }
    // A valid token can still carry no user, as one for the anonymous or service role does.
    if (check.outcome != CallerCheck::Outcome::Ok || check.caller.role != Role::Authenticated ||
        check.caller.userId.empty())
        refuse(403, "bad_jwt", "invalid claim: missing sub claim");

    auto lock = context.store.lock();
    auto user = AuthUsers::findById(context.store, check.caller.userId);
    if (!user)
        refuse(403, "user_not_found", "User from sub claim in JWT does not exist");
    // The token alone is not enough: its session must still be stored. This makes a log-out take
    // effect at once, even while the token has not expired.
    if (check.caller.sessionId.empty() ||
        !AuthUsers::sessionExists(context.store, check.caller.sessionId))
        refuse(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return {check.caller, std::move(*user)};
}

// Ends the caller's session ("local"), all sessions of the user ("global") or all but the caller's
// ("others").
void handleLogout(ServerContext &context, const httplib::Request &request,
                  httplib::Response &response)
{
    // No scope parameter means "global"; one that is present but empty is refused.
    const std::string scope =
        request.has_param("scope") ? request.get_param_value("scope") : "global";
    if (scope != "local" && scope != "global" && scope != "others")
        refuse(400, "validation_failed", "Unsupported logout scope \"" + scope + "\"");
    const SignedInUser signedIn = requireUser(context, request);

    auto lock = context.store.lock();
    Store::Transaction transaction(context.store);
    if (scope == "local") {
        AuthUsers::deleteSession(context.store, signedIn.caller.sessionId);
    } else {
        // The ids are collected before the first deletion, so the loop does not read a table that
        // it is changing.
        const auto sessions = context.store.query("SELECT id FROM auth_sessions WHERE user_id = ?",
                                                  {signedIn.user.id});
        for (const auto &row : sessions) {
            const std::string &id = std::get<std::string>(row[0]);
            if (scope == "global" || id != signedIn.caller.sessionId)
                AuthUsers::deleteSession(context.store, id);
        }
    }
    transaction.commit();
    response.status = 204;
}

// "app:/done" with "code=1" becomes "app:/done?code=1"; if the URL already has a query, the new
// part is joined with &.
std::string withQuery(const std::string &url, const std::string &query)
{
    return url + (url.find('?') == std::string::npos ? '?' : '&') + query;
}

// The link of the confirmation e-mail: confirms the address, then sends the browser on with a
// PKCE auth code (sign-up with a challenge) or a session in the fragment.
void handleVerify(ServerContext &context, const httplib::Request &request,
                  httplib::Response &response)
{
    const std::string token = request.get_param_value("token");
    std::string target = request.get_param_value("redirect_to");
    // The parameter comes from the link and could be altered, so it is checked again; it also
    // serves as the target of the error redirect below.
    if (!allowedRedirect(context, target))
        target = defaultRedirect(context);

    auto lock = context.store.lock();
    Store::Transaction transaction(context.store);
    const auto rows = context.store.query(
        "SELECT user_id, redirect_to, code_challenge, code_challenge_method, created_at "
        "FROM auth_confirmations WHERE token_hash = ?",
        {sha256Hex(token)});
    const std::int64_t now = nowSeconds();
    // An empty, unknown or expired token gets the same answer. The order matters: rows[0] may be
    // read only once rows is known to hold something.
    if (token.empty() || rows.empty() ||
        now - std::get<std::int64_t>(rows[0][4]) > kConfirmationLifetime) {
        // Nothing has been written yet, so there is nothing to commit. Status 303 makes the
        // browser fetch the target with GET.
        response.set_redirect(target + "#error=access_denied&error_code=otp_expired"
                                       "&error_description=Email+link+is+invalid+or+has+expired",
                              303);
        return;
    }
    const std::string userId = std::get<std::string>(rows[0][0]);
    // The target stored at sign-up wins over the one in the link; a null column keeps the link's
    // or the default one.
    if (const auto *stored = std::get_if<std::string>(&rows[0][1]))
        target = *stored;
    // Deletes by user and not by token, so other links mailed to the same user stop working as
    // well.
    context.store.execute("DELETE FROM auth_confirmations WHERE user_id = ?", {userId});
    // COALESCE keeps the time of the first confirmation if there already is one.
    context.store.execute("UPDATE auth_users SET confirmed_at = COALESCE(confirmed_at, ?), "
                          "updated_at = ? WHERE id = ?",
                          {now, now, userId});
    auto user = AuthUsers::findById(context.store, userId);
    if (!user) {
        // Keeps the removal of the links even though their user is gone.
        transaction.commit();
        response.set_redirect(target + "#error=access_denied&error_code=user_not_found", 303);
        return;
    }
    std::string location;
    if (const auto *challenge = std::get_if<std::string>(&rows[0][2])) {
        // As with the mailed token, only the hash is stored. Its created_at starts the 300 seconds
        // that pkceGrant allows.
        const std::string authCode = SecureRandom::uuid();
        context.store.execute(
            "INSERT INTO auth_flow_states (auth_code_hash, user_id, code_challenge, "
            "code_challenge_method, created_at) VALUES (?, ?, ?, ?, ?)",
            {sha256Hex(authCode), userId, *challenge, std::get<std::string>(rows[0][3]), now});
        location = withQuery(target, "code=" + authCode);
    } else {
        const Json session = AuthUsers::issueSession(context, *user);
        // The tokens go behind the #, a part that browsers do not send to the server of the target
        // page.
        location = target + "#access_token=" + session["access_token"].get<std::string>() +
                   "&expires_at=" + std::to_string(session["expires_at"].get<std::int64_t>()) +
                   "&expires_in=" + std::to_string(session["expires_in"].get<int>()) +
                   "&refresh_token=" + session["refresh_token"].get<std::string>() +
                   "&token_type=bearer&type=signup";
    }
    // Committed before the redirect is set, so the code or tokens in it are already stored when
    // the client uses them.
    transaction.commit();
    response.set_redirect(location, 303);
}

// Runs a handler that may refuse; store failures become the service's 500 without details.
template <typename Handler>
httplib::Server::Handler guarded(ServerContext &context, bool needsApiKey, Handler handler)
{
    // The context is captured by reference and must outlive the server; the handler is copied into
    // the closure.
    return [&context, needsApiKey, handler](const httplib::Request &request,
                                            httplib::Response &response) {
        try {
            // When the key is refused, refuseBadApiKey has already filled in the response, so the
            // handler is skipped.
            if (needsApiKey &&
                refuseBadApiKey(identifyCaller(request, context.jwtSecret), response))
                return;
            handler(context, request, response);
        } catch (const AuthRefusal &refusal) {
            sendAuthError(request, response, refusal.error);
        } catch (const std::exception &) {
            sendAuthError(
                request, response,
                AuthError{500, "unexpected_failure",
                          "Unexpected failure, please check server logs for more information"});
        }
    };
}

} // namespace

// The server keeps these handlers and they refer to the context, so both must stay alive while
// requests are served.
void registerAuthRoutes(httplib::Server &server, ServerContext &context)
{
    server.Post("/auth/v1/signup", guarded(context, true, handleSignup));
    server.Post("/auth/v1/token", guarded(context, true, handleToken));
    server.Post("/auth/v1/logout", guarded(context, true, handleLogout));
    server.Get("/auth/v1/user",
               guarded(context, true,
                       [](ServerContext &ctx, const httplib::Request &request,
                          httplib::Response &response) {
                           // A refusal thrown by requireUser passes through this lambda to
                           // guarded.
                           sendJson(response, 200,
                                    AuthUsers::toJson(requireUser(ctx, request).user));
                       }));
    // Needs no API key, because a browser opens this link from an e-mail and sends none; the token
    // in the link takes its place.
    server.Get("/auth/v1/verify", guarded(context, false, handleVerify));
    // A fixed page that touches neither store nor context, so it is registered without guarded.
    server.Get("/auth/v1/confirmed", [](const httplib::Request &, httplib::Response &response) {
        response.set_content(
            "<!doctype html><meta charset=\"utf-8\"><title>Quelvo</title>"
            "<p>Your e-mail address is confirmed. You can return to Quelvo and sign in.</p>",
            "text/html; charset=utf-8");
    });
}
