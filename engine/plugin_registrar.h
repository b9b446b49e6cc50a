#pragma once

#include "engine_context.h"

#include <QString>
#include <QVariant>

#include <functional>

class Engine;
class QWidget;

// What the engine gives a native plugin when it registers: its channels to the app and the view
// (for dialogs over the window).
class PluginRegistrar
{
public:
    using MethodHandler = std::function<void(const QString &method, const QVariant &arguments,
                                             PluginReplyHandler reply)>;

    PluginRegistrar(Engine *engine, QString pluginName)
        : m_engine(engine), m_name(std::move(pluginName))
    {
    }

    const QString &pluginName() const { return m_name; }
    // Answers the app's calls on `channel`. `reply` must run exactly once.
    void setMethodHandler(const QString &channel, MethodHandler handler);
    // A message from the plugin to the app; kept until the app listens on the channel.
    void sendToApp(const QString &channel, const QString &method, const QVariant &arguments);
    QWidget *view() const;
    // Lives as long as the engine: the parent for the plugin's own objects.
    QObject *owner() const;

private:
    Engine *m_engine;
    QString m_name;
};
