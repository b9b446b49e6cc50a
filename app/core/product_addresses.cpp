/*
 * Settles the home screen's addresses from environment variables with fallbacks behind them. The
 * two page addresses take one step through setting(). The logo has a longer chain: its variable,
 * then signedLogoUrl, then an address built on backendBaseUrl, and an empty URL when that is
 * missing too.
 */
#include "core/product_addresses.h"

#include <QUrlQuery>

namespace {

// A variable set to empty text counts as unset, so it cannot blank an address.
QString setting(const char *name, const QString &builtIn)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? builtIn : value;
}

// The SDK's installation guide for the system the program runs on.
QString platformInstallGuide()
{
#if defined(Q_OS_WIN)
    const char *platform = "windows";
#elif defined(Q_OS_MACOS)
    const char *platform = "macos";
#else
    const char *platform = "linux";
#endif
    return QStringLiteral("https://docs.flutter.dev/get-started/install/") +
           QLatin1String(platform);
}

} // namespace

ProductAddresses ProductAddresses::fromBuildAndEnvironment(const QString &backendBaseUrl,
                                                           const QString &signedLogoUrl)
{
    ProductAddresses addresses;
    addresses.downloadPage =
        QUrl(setting("QUELVO_DOWNLOAD_PAGE_URL", QStringLiteral("https://quelvo.dev/download")));
    addresses.flutterInstallGuide =
        QUrl(setting("QUELVO_FLUTTER_INSTALL_URL", platformInstallGuide()));
    QString logo = qEnvironmentVariable("QUELVO_LOGO_URL");
    if (logo.isEmpty())
        logo = signedLogoUrl;
    if (logo.isEmpty() && !backendBaseUrl.isEmpty()) {
        // The path is already percent-encoded, and StrictMode rejects a malformed address where
        // the default mode would try to repair it.
        QUrl url(backendBaseUrl + QStringLiteral("/storage/v1/object/sign/app/new%20logo.png"),
                 QUrl::StrictMode);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), qEnvironmentVariable("QUELVO_LOGO_TOKEN"));
        url.setQuery(query);
        // FullyEncoded keeps "%20" as it is; the default form would turn it into a blank in the
        // text.
        logo = url.toString(QUrl::FullyEncoded);
    }
    addresses.logo = QUrl(logo);
    return addresses;
}
