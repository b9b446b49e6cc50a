#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// A sign-in as the authentication service hands it out, and as it is kept between runs.
struct Session
{
    QString accessToken;
    QString refreshToken; // empty when the service gave none
    qint64 expiresAt = 0; // seconds since the epoch; 0 when unknown
    qint64 expiresIn = 0; // lifetime in seconds as issued
    QString tokenType = QStringLiteral("bearer");
    QString userId;
    Json user = Json::object(); // the user object as the service returned it

    // A token this close to its end counts as expired, so that it cannot lapse on the way.
    static constexpr qint64 expiryMarginSeconds = 10;
    bool isExpired(qint64 nowSeconds) const;

    // The stored form (the service's own member names).
    Json toJson() const;
    // From a stored session or from the service's answer; expires_at is derived from expires_in
    // when missing. No value without an access token or a user id.
    static std::optional<Session> fromJson(const Json &json, qint64 nowSeconds);
};
