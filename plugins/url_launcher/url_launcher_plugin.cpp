/*
 * Opens a web or mail address in the desktop's default program when the app calls launch. A
 * refused address is answered with false, just like a failed opening; an unknown method gets an
 * error.
 */
#include "url_launcher_plugin.h"

#include "plugin_channels.h"
#include "plugin_registrar.h"

#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

bool isLaunchableUrl(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto");
}

void registerUrlLauncherPlugin(PluginRegistrar *registrar)
{
    registrar->setMethodHandler(
        QString::fromLatin1(PluginChannels::urlLauncher),
        [](const QString &method, const QVariant &arguments, PluginReplyHandler reply) {
            if (method != QLatin1String("launch")) {
                reply({{}, QStringLiteral("unimplemented"), method});
                return;
            }
            // A missing "url" becomes empty text, which is no valid URL and so ends in false.
            const QUrl url(arguments.toMap().value(QStringLiteral("url")).toString(),
                           QUrl::StrictMode);
            if (!isLaunchableUrl(url)) {
                reply({false, {}, {}});
                return;
            }
            reply({QDesktopServices::openUrl(url), {}, {}});
        });
}
