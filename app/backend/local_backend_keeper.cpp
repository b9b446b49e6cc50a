/*
 * Keeps one backend process running and its announcement in step with it. start() launches the
 * process, remembers its configuration and announces it. When the process later ends by itself,
 * its signal leads to onEnded(), which counts the ends and schedules restart() after a short
 * delay; restart() reuses the remembered port and reports the outcome through notice() and
 * restartSettled(). m_config is empty until the first start succeeds, and m_announced holds only
 * what was really published.
 */
#include "local_backend_keeper.h"

#include "backend/local_backend_announcement.h"
#include "backend/local_backend_process.h"
#include "core/console.h"
#include "core/errors.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace {

// A moment for the port to be free again and for a crash loop not to spin.
constexpr int restartDelayMs = 200;

} // namespace

LocalBackendKeeper::LocalBackendKeeper(QString program, QString dataFolder, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_dataFolder(std::move(dataFolder)),
      m_process(new LocalBackendProcess(this))
{
    // Queued: the process object may not be replaced inside its own signal.
    connect(m_process, &LocalBackendProcess::endedUnexpectedly, this, &LocalBackendKeeper::onEnded,
            Qt::QueuedConnection);
}

LocalBackendKeeper::~LocalBackendKeeper()
{
    // Withdrawn before the stop, so that other processes no longer find the address of a backend
    // that is going down.
    if (m_announced)
        LocalBackendAnnouncement().withdraw(*m_announced);
    m_process->stop();
}

QCoro::Task<BackendConfig> LocalBackendKeeper::start()
{
    // The keeper may be destroyed while the start is awaited, so members are touched afterwards
    // only if this pointer still holds.
    QPointer<LocalBackendKeeper> self(this);
    LocalBackendProcess *process = m_process;
    QCoro::Task<BackendConfig> started = process->start(m_program, m_dataFolder);
    const BackendConfig config = co_await std::move(started);
    if (self) {
        m_config = config;
        announce(config);
    }
    co_return config;
}

void LocalBackendKeeper::setLogForwarded(bool forwarded)
{
    m_process->setLogForwarded(forwarded);
}

bool LocalBackendKeeper::isRunning() const
{
    return m_process->isRunning();
}

qint64 LocalBackendKeeper::processId() const
{
    return m_process->processId();
}

void LocalBackendKeeper::onEnded()
{
    // The signal arrives queued, so another process may be running by now; then there is nothing
    // to restart.
    if (!m_config || m_process->isRunning())
        return;
    // The window is fixed, counted from its first end. Ends at 0, 10 and 20 s are each followed by
    // a restart, and a fourth at 30 s is not. Had the fourth come at 70 s, it would have opened a
    // new window with a count of 1.
    if (!m_windowStart.isValid() || m_windowStart.hasExpired(restartWindowMs)) {
        m_windowStart.start();
        m_restartsInWindow = 0;
    }
    if (++m_restartsInWindow > maxRestartsInWindow) {
        consoleLine(QStringLiteral("The local backend keeps stopping; it is not started again"));
        Q_EMIT notice(QStringLiteral("The local backend stopped again and was not restarted; "
                                     "restart Quelvo to use your account and projects' backend"));
        Q_EMIT restartSettled(false);
        return;
    }
    // With this object as context, the timer does not fire once the keeper is destroyed.
    QTimer::singleShot(restartDelayMs, this, [this] { restart(); });
}

QCoro::Task<> LocalBackendKeeper::restart()
{
    QPointer<LocalBackendKeeper> self(this);
    const BackendConfig before = *m_config;
    LocalBackendProcess *process = m_process;
    consoleLine(QStringLiteral("The local backend stopped unexpectedly; starting it again"));
    // No caller awaits this task, so a failure has to be turned into a notice here or nobody would
    // hear of it.
    try {
        // The same port: the program's client keeps its address.
        QCoro::Task<BackendConfig> started =
            process->start(m_program, m_dataFolder, 30000, QUrl(before.baseUrl).port());
        const BackendConfig config = co_await std::move(started);
        if (!self)
            co_return;
        // Replaced as a whole, because the next restart takes its port from here.
        m_config = config;
        announce(config);
        Q_EMIT notice(QStringLiteral("The local backend stopped unexpectedly and was started "
                                     "again; an operation under way may have failed"));
        Q_EMIT restartSettled(true);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // No backend stands behind the file any more. A failed start does not emit
        // endedUnexpectedly(), so no further attempt follows.
        if (m_announced)
            LocalBackendAnnouncement().withdraw(*m_announced);
        m_announced.reset();
        Q_EMIT notice(QStringLiteral("The local backend stopped and could not be started "
                                     "again (") +
                      errorString(error) + QStringLiteral("); restart Quelvo"));
        Q_EMIT restartSettled(false);
    }
}

// Commands of the command-line front end run in the same data folder, with the same sign-in:
// they use this backend while the program runs.
void LocalBackendKeeper::announce(const BackendConfig &config)
{
    if (!m_announces)
        return;
    // A failed announcement is only logged: the backend itself works, and this program can go on
    // using it.
    try {
        LocalBackendAnnouncement().publish(config);
        m_announced = config;
    } catch (const std::exception &error) {
        consoleLine(QString::fromLatin1("The local backend could not be announced: ") +
                    errorString(error));
    }
}
