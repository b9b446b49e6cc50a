/*
 * Forwards a plugin's calls to the engine, which holds the handlers and undelivered messages; the
 * registrar keeps no channel state.
 */
#include "plugin_registrar.h"

#include "engine.h"

// A second handler for a channel replaces the first, and an empty one removes it.
void PluginRegistrar::setMethodHandler(const QString &channel, MethodHandler handler)
{
    m_engine->setPluginHandler(channel, std::move(handler));
}

void PluginRegistrar::sendToApp(const QString &channel, const QString &method,
                                const QVariant &arguments)
{
    m_engine->sendToApp(channel, method, arguments);
}

QWidget *PluginRegistrar::view() const
{
    return m_engine->view();
}

QObject *PluginRegistrar::owner() const
{
    return m_engine;
}
