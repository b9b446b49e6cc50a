#pragma once

// What the engine gives the app library it runs. The app includes this header only; it never
// links the engine. Both sides are built together with the same compiler and Qt.

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// The answer to a method call on a plugin channel: a value, or an error code and message.
struct PluginReply
{
    QVariant value;
    QString errorCode; // empty on success
    QString errorMessage;

    bool ok() const { return errorCode.isEmpty(); }
};

using PluginReplyHandler = std::function<void(const PluginReply &reply)>;
using AppMessageHandler = std::function<void(const QString &method, const QVariant &arguments)>;

// A QObject without signals of its own, so the app needs nothing of the engine's code: the app
// parents its long-lived objects to it, and they are deleted when the view controller is
// destroyed (the app ends then; stop child processes in their destructors).
class EngineContext : public QObject
{
public:
    using QObject::QObject;

    // The widget the app draws into. It fills the host window's client area.
    virtual QWidget *view() const = 0;
    // Puts `root` into the view (taking ownership) and renders a frame: the host shows its
    // window once that frame is done. Until the first call the view stays empty.
    virtual void runApp(QWidget *root) = 0;
    // The engine's assets folder (fonts, icons), absolute.
    virtual QString assetsPath() const = 0;

    // Calls `method` on the plugin that registered `channel`; `reply` runs once on the UI thread,
    // before this returns when the plugin answers at once (with the error code "unavailable"
    // when no plugin handles the channel). Calls made from the entry point itself are answered
    // from the event loop, once the host has registered its plugins.
    virtual void invokeMethod(const QString &channel, const QString &method,
                              const QVariant &arguments, PluginReplyHandler reply) = 0;
    // Receives the messages a plugin sends on `channel` (deep links, for example). One handler
    // per channel; an empty handler removes it.
    virtual void setMessageHandler(const QString &channel, AppMessageHandler handler) = 0;
};

// The app library's entry point: the engine calls it once, on the UI thread, before its event
// loop runs the app. `argv` is null when `argc` is 0. A non-zero result means the app could
// not start.
using AppEntryPoint = int (*)(EngineContext *engine, int argc, const char *const *argv);

// The entry point the engine looks up when the project names none.
#define QUELVO_DEFAULT_ENTRY_POINT "quelvo_app_main"
