/*
 * Pulls the `code` parameter out of a callback link and exchanges it for a session through the
 * shared BackendClient. A link without a code, or a call while there is no client, ends quietly.
 */
#include "auth_link.h"

#include "backend/backend_client.h"
#include "core/console.h"
#include "core/errors.h"

#include <QUrl>
#include <QUrlQuery>

std::optional<QString> authCodeFromLink(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // The code comes in the query; some providers put the parameters in the fragment.
    for (const QString &part : {url.query(), url.fragment()}) {
        const QUrlQuery query(part);
        const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        if (!code.isEmpty())
            return code;
    }
    return std::nullopt;
}

QCoro::Task<> handleAuthLink(QString link)
{
    const std::optional<QString> code = authCodeFromLink(link);
    BackendClient *client = BackendClient::instance();
    if (!code || !client)
        co_return;
    try {
        co_await client->exchangeCodeForSession(*code);
    } catch (const std::exception &error) {
        consoleLine(QString::fromLatin1("Sign-in from a link failed: ") + errorString(error));
    }
}
