#pragma once

#include <QString>
#include <QUrl>

// The web addresses the home screen opens or shows. Each has a built-in value and can be
// overridden at run time by an environment variable of the build's name:
//   QUELVO_DOWNLOAD_PAGE_URL   the product's download page ("Download Update")
//   QUELVO_FLUTTER_INSTALL_URL the SDK's installation guide ("Download Flutter"), by default the
//                              one for the system the program runs on (Windows, macOS, Linux)
//   QUELVO_LOGO_URL            the logo; by default the signed address the backend handed over,
//                              else its signed storage object with the token of QUELVO_LOGO_TOKEN
struct ProductAddresses
{
    QUrl downloadPage;
    QUrl flutterInstallGuide;
    QUrl logo;

    // `backendBaseUrl` is the backend's base URL (no trailing slash) and `signedLogoUrl` the logo
    // address it handed over (empty when none), for the logo.
    static ProductAddresses fromBuildAndEnvironment(const QString &backendBaseUrl,
                                                    const QString &signedLogoUrl = {});
};
