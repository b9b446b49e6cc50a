#include "core/product_addresses.h"

#include <QUrlQuery>

namespace {

QString setting(const char *name, const QString &builtIn)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? builtIn : value;
}

} // namespace

ProductAddresses ProductAddresses::fromBuildAndEnvironment(const QString &backendBaseUrl,
                                                           const QString &signedLogoUrl)
{
    ProductAddresses addresses;
    addresses.downloadPage =
        QUrl(setting("QUELVO_DOWNLOAD_PAGE_URL", QStringLiteral("https://quelvo.dev/download")));
    addresses.flutterInstallGuide =
        QUrl(setting("QUELVO_FLUTTER_INSTALL_URL",
                     QStringLiteral("https://docs.flutter.dev/get-started/install/windows")));
    QString logo = qEnvironmentVariable("QUELVO_LOGO_URL");
    if (logo.isEmpty())
        logo = signedLogoUrl;
    if (logo.isEmpty() && !backendBaseUrl.isEmpty()) {
        QUrl url(backendBaseUrl + QStringLiteral("/storage/v1/object/sign/app/new%20logo.png"),
                 QUrl::StrictMode);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("token"), qEnvironmentVariable("QUELVO_LOGO_TOKEN"));
        url.setQuery(query);
        logo = url.toString(QUrl::FullyEncoded);
    }
    addresses.logo = QUrl(logo);
    return addresses;
}
