/*
 * Brings links to the app in two ways. The link among the start arguments is looked up once, at
 * registration, and returned whenever the app calls getInitialLink; links from the system's
 * FileOpen events are pushed to the app as "link" calls on the same channel. The event listener is
 * a child of the registrar's owner, so it listens until that object is destroyed.
 */
#include "app_links_plugin.h"

#include "plugin_channels.h"
#include "plugin_registrar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileOpenEvent>
#include <QUrl>

namespace {

// Forwards the links the system opens with the program while it runs.
class OpenUrlListener : public QObject
{
public:
    OpenUrlListener(PluginRegistrar *registrar, QObject *parent)
        : QObject(parent), m_registrar(registrar)
    {
        // Qt delivers FileOpen events to the application object, so the filter is installed there.
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FileOpen) {
            const QUrl url = static_cast<QFileOpenEvent *>(event)->url();
            // Local files are passed on as ordinary events; a forwarded link is consumed by
            // returning true.
            if (url.isValid() && !url.isLocalFile()) {
                m_registrar->sendToApp(QString::fromLatin1(PluginChannels::appLinks),
                                       QStringLiteral("link"), url.toString(QUrl::FullyEncoded));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PluginRegistrar *m_registrar;
};

} // namespace

std::optional<QString> initialLinkFromArguments(const QStringList &arguments)
{
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const qsizetype separator = argument.indexOf(QLatin1String("://"));
        // Zero is skipped as well as -1: text that begins with "://" has no scheme.
        if (separator <= 0)
            continue;
        const QUrl url(argument, QUrl::StrictMode);
        // A scheme of one letter is a Windows drive ("C://..."), not a link.
        if (url.isValid() && url.scheme().size() > 1 && !url.isLocalFile())
            return argument;
    }
    return std::nullopt;
}

void registerAppLinksPlugin(PluginRegistrar *registrar)
{
    const std::optional<QString> initial = initialLinkFromArguments(QCoreApplication::arguments());
    registrar->setMethodHandler(
        QString::fromLatin1(PluginChannels::appLinks),
        [initial](const QString &method, const QVariant &, PluginReplyHandler reply) {
            if (method == QLatin1String("getInitialLink"))
                reply({initial ? QVariant(*initial) : QVariant(), {}, {}});
            else
                reply({{}, QStringLiteral("unimplemented"), method});
        });
    new OpenUrlListener(registrar, registrar->owner());
}
