#pragma once

#include "engine_context.h"
#include "plugin_registrar.h"

#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EngineView;

// How to start an engine. Relative paths are resolved against the executable's folder.
struct EngineProperties
{
    QString assetsPath;
    QString icuDataPath; // kept for the layout of "data"; Qt brings its own ICU
    QString appLibraryPath;
    std::string entryPoint; // empty: QUELVO_DEFAULT_ENTRY_POINT
    std::vector<std::string> arguments;
};

// Runs an app library: loads it, calls its entry point with the arguments, gives it a view,
// connects it to the native plugins and reports rendered frames.
class Engine : public EngineContext
{
public:
    // Loads the library and finds its entry point; nullptr (with the reason on standard error)
    // when either fails. The app does not run yet.
    static std::unique_ptr<Engine> create(const EngineProperties &properties);
    ~Engine() override;

    // Creates the view of the given logical size (inside `parent` when given) and calls the app's
    // entry point. False when the entry point reports a failure.
    bool run(int width, int height, QWidget *parent = nullptr);

    PluginRegistrar *registrarForPlugin(const QString &name);
    // Runs `callback` once, after the next frame that holds the app's content has rendered.
    void setNextFrameCallback(std::function<void()> callback);
    // Renders a frame soon, also while the window is still hidden.
    void forceRedraw();
    // Lays the app out again with the fonts the system has now.
    void reloadSystemFonts();

    // EngineContext
    QWidget *view() const override;
    void runApp(QWidget *root) override;
    QString assetsPath() const override;
    void invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                      PluginReplyHandler reply) override;
    void setMessageHandler(const QString &channel, AppMessageHandler handler) override;

    // Used by the registrars and the view.
    void setPluginHandler(const QString &channel, PluginRegistrar::MethodHandler handler);
    void sendToApp(const QString &channel, const QString &method, const QVariant &arguments);
    void frameRendered();
    // Gives up the view (the controller deletes it before the engine).
    QWidget *takeView();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Engine(EngineProperties properties, AppEntryPoint entry);
    void scheduleFrame();
    void drawFrame();

    EngineProperties m_properties;
    AppEntryPoint m_entry;
    QPointer<EngineView> m_view;
    QPointer<QWidget> m_root;
    std::function<void()> m_nextFrameCallback;
    bool m_frameScheduled = false;
    std::map<QString, std::unique_ptr<PluginRegistrar>> m_registrars;
    QHash<QString, PluginRegistrar::MethodHandler> m_pluginHandlers;
    QHash<QString, AppMessageHandler> m_appHandlers;
    struct PendingMessage
    {
        QString channel, method;
        QVariant arguments;
    };
    std::vector<PendingMessage> m_pendingMessages;
    struct PendingCall
    {
        QString channel, method;
        QVariant arguments;
        PluginReplyHandler reply;
    };
    std::vector<PendingCall> m_pendingCalls;
    bool m_pluginsAttached = false;
};

// Resolves a path of the engine's properties: absolute paths stay, relative ones are taken from
// the executable's folder (not the working folder, which is wherever the user started it).
QString resolveEnginePath(const QString &path);
