#include "engine.h"

#include "engine_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>

#include <cstdio>

namespace {

void printError(const QString &text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// Polishes every widget and settles every layout below `view`, as a paint would.
void prepareFrame(QWidget *view)
{
    view->ensurePolished();
    const auto widgets = view->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->ensurePolished();
    if (QLayout *layout = view->layout())
        layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

QString resolveEnginePath(const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' + path);
}

std::unique_ptr<Engine> Engine::create(const EngineProperties &properties)
{
    const QString libraryPath = resolveEnginePath(properties.appLibraryPath);
    if (!QFileInfo(libraryPath).isFile()) {
        printError(QStringLiteral("The app library %1 does not exist.")
                       .arg(QDir::toNativeSeparators(libraryPath)));
        return nullptr;
    }
    // Never unloaded: the app's code may still be on the stack of a pending task at exit.
    QLibrary library(libraryPath);
    if (!library.load()) {
        printError(QStringLiteral("The app library could not be loaded: ") + library.errorString());
        return nullptr;
    }
    const std::string entryName = properties.entryPoint.empty()
                                      ? std::string(QUELVO_DEFAULT_ENTRY_POINT)
                                      : properties.entryPoint;
    auto entry = reinterpret_cast<AppEntryPoint>(library.resolve(entryName.c_str()));
    if (!entry) {
        printError(QStringLiteral("The app library has no entry point %1.")
                       .arg(QString::fromStdString(entryName)));
        return nullptr;
    }
    return std::unique_ptr<Engine>(new Engine(properties, entry));
}

Engine::Engine(EngineProperties properties, AppEntryPoint entry)
    : m_properties(std::move(properties)), m_entry(entry)
{
}

Engine::~Engine()
{
    delete m_view;
}

bool Engine::run(int width, int height, QWidget *parent)
{
    m_view = new EngineView(parent);
    m_view->resize(width, height);

    // The host registers the plugins right after this returns; calls the app makes before that
    // wait for the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pluginsAttached = true;
            std::vector<PendingCall> calls;
            std::swap(calls, m_pendingCalls);
            for (PendingCall &call : calls)
                invokeMethod(call.channel, call.method, call.arguments, std::move(call.reply));
        },
        Qt::QueuedConnection);

    std::vector<const char *> argv;
    for (const std::string &argument : m_properties.arguments)
        argv.push_back(argument.c_str());
    const int argc = int(argv.size());
    return m_entry(this, argc, argc ? argv.data() : nullptr) == 0;
}

PluginRegistrar *Engine::registrarForPlugin(const QString &name)
{
    auto &registrar = m_registrars[name];
    if (!registrar)
        registrar = std::make_unique<PluginRegistrar>(this, name);
    return registrar.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    m_nextFrameCallback = std::move(callback);
}

void Engine::forceRedraw()
{
    scheduleFrame();
}

void Engine::reloadSystemFonts()
{
    if (!m_view)
        return;
    // Every widget measures its text again and the layouts follow.
    QEvent change(QEvent::FontChange);
    QCoreApplication::sendEvent(m_view, &change);
    const auto children = m_view->findChildren<QWidget *>();
    for (QWidget *child : children) {
        QCoreApplication::sendEvent(child, &change);
        child->updateGeometry();
    }
    scheduleFrame();
}

QWidget *Engine::view() const
{
    return m_view;
}

void Engine::runApp(QWidget *root)
{
    if (!m_view || !root)
        return;
    if (m_root && m_root != root) {
        m_root->removeEventFilter(this);
        m_root->deleteLater();
    }
    m_root = root;
    // The app's root covers the view: its paint is the frame (the view itself, hidden behind
    // an opaque root, is not painted at all).
    root->installEventFilter(this);
    m_view->setRoot(root);
    scheduleFrame();
}

QString Engine::assetsPath() const
{
    return resolveEnginePath(m_properties.assetsPath);
}

void Engine::invokeMethod(const QString &channel, const QString &method, const QVariant &arguments,
                          PluginReplyHandler reply)
{
    const auto handler = m_pluginHandlers.constFind(channel);
    if (handler == m_pluginHandlers.constEnd()) {
        if (!m_pluginsAttached) {
            m_pendingCalls.push_back({channel, method, arguments, std::move(reply)});
            return;
        }
        if (reply)
            reply(PluginReply{
                {}, QStringLiteral("unavailable"), QStringLiteral("No plugin handles ") + channel});
        return;
    }
    // A plugin that answers nothing (or twice) must not break the caller's one answer.
    auto once = std::make_shared<PluginReplyHandler>(std::move(reply));
    (*handler)(method, arguments, [once](const PluginReply &answer) {
        if (*once) {
            PluginReplyHandler r = std::move(*once);
            *once = nullptr;
            r(answer);
        }
    });
}

void Engine::setMessageHandler(const QString &channel, AppMessageHandler handler)
{
    if (!handler) {
        m_appHandlers.remove(channel);
        return;
    }
    m_appHandlers.insert(channel, handler);
    std::vector<PendingMessage> pending;
    std::swap(pending, m_pendingMessages);
    for (PendingMessage &message : pending) {
        if (message.channel == channel)
            handler(message.method, message.arguments);
        else
            m_pendingMessages.push_back(std::move(message));
    }
}

void Engine::setPluginHandler(const QString &channel, PluginRegistrar::MethodHandler handler)
{
    if (handler)
        m_pluginHandlers.insert(channel, std::move(handler));
    else
        m_pluginHandlers.remove(channel);
}

void Engine::sendToApp(const QString &channel, const QString &method, const QVariant &arguments)
{
    const auto handler = m_appHandlers.constFind(channel);
    if (handler != m_appHandlers.constEnd())
        (*handler)(method, arguments);
    else
        m_pendingMessages.push_back({channel, method, arguments});
}

void Engine::scheduleFrame()
{
    if (m_frameScheduled)
        return;
    m_frameScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { drawFrame(); }, Qt::QueuedConnection);
}

void Engine::drawFrame()
{
    m_frameScheduled = false;
    // Before the app has put anything into the view there is no frame to draw.
    if (!m_view || !m_root)
        return;
    if (m_view->isVisible()) {
        m_root->update(); // the root's paint reports the frame
        return;
    }
    // The window is still hidden, and a hidden window paints nothing: the frame is everything
    // its first paint needs (style and layout of every widget), done now, so that the window
    // paints finished content in the same turn of the event loop in which it appears. A
    // separate offscreen render would paint everything twice.
    prepareFrame(m_view);
    frameRendered();
}

bool Engine::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root && event->type() == QEvent::Paint && m_nextFrameCallback) {
        // After the paint has been delivered, children included.
        QMetaObject::invokeMethod(
            this, [this] { frameRendered(); }, Qt::QueuedConnection);
    }
    return EngineContext::eventFilter(watched, event);
}

void Engine::frameRendered()
{
    if (!m_nextFrameCallback)
        return;
    std::function<void()> callback = std::move(m_nextFrameCallback);
    m_nextFrameCallback = nullptr;
    callback();
}

QWidget *Engine::takeView()
{
    QWidget *view = m_view;
    m_view = nullptr;
    return view;
}
