/*
 * Keeps one sign-in as JSON text in the preferences store and provides the lock file that
 * serialises its renewal between processes. Loading, saving and removing all go through
 * preferences(), so without a store they do nothing beyond one console line. They do not take the
 * lock themselves; whoever renews a session holds it around the load and the save.
 */
#include "session_store.h"

#include "core/console.h"
#include "core/platform.h"
#include "core/user_folders.h"

#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QUrl>

SessionStore::SessionStore(QString key) : m_key(std::move(key)) {}

QString SessionStore::keyFor(const QString &baseUrl)
{
    // A host whose first label is abc gives sb-abc-auth-token.
    const QString host = QUrl(baseUrl).host();
    return QStringLiteral("sb-") + host.section(u'.', 0, 0) + QStringLiteral("-auth-token");
}

PreferencesStore *SessionStore::preferences()
{
    PreferencesStore *store = Platform::preferences();
    if (!store && !m_warnedNoPreferences) {
        m_warnedNoPreferences = true;
        consoleLine(QStringLiteral("No preferences store: the sign-in is not kept"));
    }
    return store;
}

SessionStore::Saved SessionStore::load(qint64 nowSeconds)
{
    Saved saved;
    PreferencesStore *store = preferences();
    const auto text = store ? store->value(m_key) : std::nullopt;
    if (!text)
        return saved;
    const auto json = parseJson(text->toUtf8());
    saved.session = json ? Session::fromJson(*json, nowSeconds) : std::nullopt;
    // Only text that exists but yields no session gets here; with nothing saved, the early return
    // leaves the flag false.
    saved.unreadable = !saved.session;
    return saved;
}

void SessionStore::save(const Session &session)
{
    if (PreferencesStore *store = preferences())
        store->setValue(m_key, QString::fromUtf8(compactJson(session.toJson())));
}

void SessionStore::remove()
{
    if (PreferencesStore *store = preferences())
        store->remove(m_key);
}

void SessionStore::removeIfSaved(const Session &session)
{
    // Only the tokens are compared, so the time passed, which serves to derive a missing expiry,
    // can be 0.
    const Saved saved = load(0);
    if (saved.unreadable || (saved.session && saved.session->accessToken == session.accessToken &&
                             saved.session->refreshToken == session.refreshToken))
        remove();
}

QString SessionStore::lockPath() const
{
    return UserFolders::config() + QStringLiteral("/quelvo/") + m_key + QStringLiteral(".lock");
}

QCoro::Task<std::unique_ptr<QLockFile>>
SessionStore::lockForRefresh(std::chrono::milliseconds patience) const
{
    const QString path = lockPath();
    // QLockFile does not create folders, so without this the lock could not be taken on a first
    // run.
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto lock = std::make_unique<QLockFile>(path);
    // Longer than any refresh takes; a holder that died is noticed at once by its process id.
    lock->setStaleLockTime(60000);
    const QDeadlineTimer deadline(patience);
    // Polled rather than waited for: the holder may be a client of this very process, which
    // needs the event loop to finish its refresh.
    while (!lock->tryLock(0)) {
        // Tested after a failed try, so even a patience of 0 gets one attempt.
        if (deadline.hasExpired()) {
            consoleLine(QStringLiteral("The saved sign-in stays locked by another process: ") +
                        path);
            co_return std::unique_ptr<QLockFile>();
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    }
    // The caller owns the lock, and destroying it unlocks the file: keep it until the renewed
    // session is saved.
    co_return lock;
}
