/*
 * Converts a sign-in between JSON and the Session struct and decides when its token counts as
 * expired. toJson writes the member names that fromJson reads, so the two must change together.
 * The user id is not stored on its own: fromJson takes it from the user object.
 */
#include "session.h"

bool Session::isExpired(qint64 nowSeconds) const
{
    // An expiresAt of 1000 counts as expired from second 990 on. The unknown value 0 is expired at
    // any present-day time.
    return expiresAt <= nowSeconds + expiryMarginSeconds;
}

Json Session::toJson() const
{
    Json json = Json::object();
    json["access_token"] = accessToken.toStdString();
    json["token_type"] = tokenType.toStdString();
    json["expires_in"] = expiresIn;
    json["expires_at"] = expiresAt;
    json["refresh_token"] = refreshToken.toStdString();
    json["user"] = user;
    return json;
}

namespace {

std::optional<qint64> integerMember(const Json &object, const char *name)
{
    auto it = object.find(name);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float())
        return qint64(it->get<double>());
    return std::nullopt;
}

} // namespace

std::optional<Session> Session::fromJson(const Json &json, qint64 nowSeconds)
{
    if (!json.is_object())
        return std::nullopt;
    auto accessToken = stringMember(json, "access_token");
    if (!accessToken || accessToken->isEmpty())
        return std::nullopt;
    auto userIt = json.find("user");
    if (userIt == json.end() || !userIt->is_object())
        return std::nullopt;
    auto userId = stringMember(*userIt, "id");
    if (!userId || userId->isEmpty())
        return std::nullopt;

    Session session;
    session.accessToken = *accessToken;
    session.refreshToken = stringMember(json, "refresh_token").value_or(QString());
    session.tokenType = stringMember(json, "token_type").value_or(QStringLiteral("bearer"));
    session.expiresIn = integerMember(json, "expires_in").value_or(0);
    // A stored expires_at wins, since adding expires_in again at each load would keep prolonging
    // an old token. Without it, 3600 at second 1000 gives 4600.
    if (auto expiresAt = integerMember(json, "expires_at"))
        session.expiresAt = *expiresAt;
    else if (session.expiresIn > 0)
        session.expiresAt = nowSeconds + session.expiresIn;
    session.userId = *userId;
    session.user = *userIt;
    return session;
}
