#include "app_startup.h"

#include "app_shell.h"
#include "auth_link.h"
#include "service_registration.h"
#include "theme.h"

#include "backend/backend_client.h"
#include "backend/local_backend_keeper.h"
#include "backend/local_backend_process.h"
#include "core/console.h"
#include "core/errors.h"
#include "engine_context.h"
#include "notice.h"
#include "plugin_channels.h"

#include <QApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>

namespace {

QCoro::Task<> validateInBackground(BackendClient *client)
{
    try {
        co_await client->validateSavedSession();
    } catch (const std::exception &error) {
        consoleLine(QString::fromLatin1("Checking the saved sign-in failed: ") +
                    errorString(error));
    }
}

// What the window shows when the program cannot reach its first screen: without it the window
// would stay hidden and the process would live on unseen.
QWidget *startFailureView(const QString &message)
{
    auto *label = new QLabel(QStringLiteral("Quelvo could not start.\n\n") + message);
    label->setObjectName(QStringLiteral("startFailure"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(48);
    label->setAutoFillBackground(true);
    return label;
}

// A window that is never painted (one that starts minimised) still gets its backend.
constexpr int firstPaintTimeoutMs = 500;

// Fires settled() once: after the first paint of `widget` has been delivered, when `owner` is
// destroyed, or at the timeout, whichever comes first.
class FirstPaintWatch : public QObject
{
    Q_OBJECT
public:
    FirstPaintWatch(QWidget *widget, QObject *owner, int timeoutMs)
    {
        widget->installEventFilter(this);
        connect(owner, &QObject::destroyed, this, &FirstPaintWatch::settle);
        QTimer::singleShot(timeoutMs, this, &FirstPaintWatch::settle);
    }

Q_SIGNALS:
    void settled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            settle();
        }
        return false;
    }

private:
    // Queued, so that the paint and the frame's flush finish first.
    void settle()
    {
        if (m_settled)
            return;
        m_settled = true;
        QMetaObject::invokeMethod(this, &FirstPaintWatch::settled, Qt::QueuedConnection);
    }

    bool m_settled = false;
};

} // namespace

AppStartup::AppStartup(EngineContext *engine) : QObject(engine), m_engine(engine) {}

// The engine deletes this with its context when the app ends, and with it the local backend,
// which withdraws its announcement and stops.
AppStartup::~AppStartup() = default;

QCoro::Task<> AppStartup::run()
{
    BackendConfig config = BackendConfig::fromBuildAndEnvironment();
    const bool local = config.baseUrl.isEmpty();
    const QString program = LocalBackendProcess::defaultProgram();
    const QString dataFolder = LocalBackendProcess::defaultDataFolder();

    registerEach(platformServiceRegistrations(m_engine));

    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        Theme::setAssetsFolder(m_engine->assetsPath());
        Theme::apply(*app);
    }

    QPointer<AppStartup> self(this);
    QPointer<BackendClient> client;
    try {
        if (local) {
            // What keeps the local backend from starting at all shows without a first screen.
            LocalBackendProcess::checkStartable(program, dataFolder);
            client = BackendClient::initializeAwaitingBackend(LocalBackendProcess::hostUrl());
        } else {
            BackendClient *made = co_await BackendClient::initialize(config);
            client = made;
        }
    } catch (const std::exception &error) {
        if (self)
            showStartFailure(error);
        co_return;
    }
    if (!local)
        backendReady(client);
    // Made inside the view, where it stays (a move would restyle every widget once more).
    auto *shell = new AppShell(nullptr, m_engine->view());
    m_engine->runApp(shell);
    if (!local)
        co_return;

    // The local server starts once the first screen is on the screen: started earlier, its
    // start competes with the first frame for the processor. The client waits for it.
    FirstPaintWatch shown(shell, this, firstPaintTimeoutMs);
    co_await qCoro(&shown, &FirstPaintWatch::settled);
    if (!self) {
        // What waits for the backend fails instead of waiting on.
        if (client)
            client->setBackendFailure(std::make_exception_ptr(Failure(
                QString::fromLatin1("The program ended before its local backend started"))));
        co_return;
    }
    m_localBackend = new LocalBackendKeeper(program, dataFolder, this);
    connect(m_localBackend, &LocalBackendKeeper::notice, this,
            [shown = QPointer<QWidget>(shell)](const QString &message) {
                if (shown)
                    showNotice(shown, message, NoticeKind::Error);
            });
    try {
        QCoro::Task<BackendConfig> started = m_localBackend->start();
        config = co_await std::move(started);
    } catch (const std::exception &error) {
        // What waits for the backend fails with the reason the window shows.
        if (client)
            client->setBackendFailure(std::current_exception());
        if (!self)
            co_return;
        showStartFailure(error);
        co_return;
    }
    if (!self || !client)
        co_return;
    client->setBackend(config);
    backendReady(client);
}

void AppStartup::backendReady(BackendClient *client)
{
    validateInBackground(client);
    listenForLinks();
}

void AppStartup::showStartFailure(const std::exception &error)
{
    const QString message = errorString(error);
    consoleLine(QString::fromLatin1("Start-up failed: ") + message);
    m_engine->runApp(startFailureView(message));
}

void AppStartup::listenForLinks()
{
    const QString channel = QString::fromLatin1(PluginChannels::appLinks);
    m_engine->setMessageHandler(channel, [](const QString &method, const QVariant &arguments) {
        if (method == QLatin1String("link"))
            handleAuthLink(arguments.toString());
    });
    m_engine->invokeMethod(channel, QStringLiteral("getInitialLink"), {},
                           [](const PluginReply &reply) {
                               if (reply.ok() && !reply.value.toString().isEmpty())
                                   handleAuthLink(reply.value.toString());
                           });
}

#include "app_startup.moc"
