/*
 * Works out the backend's address and key, and builds requests that carry that key beside the
 * caller's bearer.
 */
#include "backend_config.h"

#include <QUrl>

BackendConfig BackendConfig::fromBuildAndEnvironment()
{
    BackendConfig config{QStringLiteral(QUELVO_BUILD_BACKEND_URL),
                         QStringLiteral(QUELVO_BUILD_ANON_KEY)};
    // A variable set to an empty string counts as unset and keeps the build's value.
    if (const QString url = qEnvironmentVariable("QUELVO_BACKEND_URL"); !url.isEmpty())
        config.baseUrl = url;
    if (const QString key = qEnvironmentVariable("QUELVO_ANON_KEY"); !key.isEmpty())
        config.anonKey = key;
    while (config.baseUrl.endsWith(u'/'))
        config.baseUrl.chop(1);
    return config;
}

HttpRequest BackendConfig::request(const QUrl &url, const QString &bearer) const
{
    HttpRequest request{url};
    request.headers = {{"apikey", anonKey.toUtf8()},
                       {"Authorization", "Bearer " + bearer.toUtf8()}};
    return request;
}
