/*
 * Owns the run's single client and passes each call on to its authentication or REST half.
 * initialize() builds both halves at once; initializeAwaitingBackend() leaves them out and answers
 * questions about the session from a snapshot until setBackend() or setBackendFailure() settles
 * the matter. Each request first goes through sending(), which waits for that, raises the failure
 * or gives access to the halves. Session events of the authentication half are forwarded as the
 * client's own.
 */
#include "backend_client.h"

#include "backend/request_sender.h"
#include "backend/session_store.h"
#include "core/errors.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QPointer>

namespace {

BackendClient *g_instance = nullptr;

} // namespace

// Both halves send through one sender; the REST half asks the session for its bearer. They exist
// once the backend is known: they copy its address and key.
struct BackendClient::Private
{
    explicit Private(BackendConfig config) : config(std::move(config)) {}

    BackendConfig config;
    // Declared before the two halves, which are given references to it: members are destroyed in
    // reverse order, so it outlives them. For the same reason auth stands before rest.
    RequestSender sender;
    std::unique_ptr<AuthSession> auth;
    std::unique_ptr<RestClient> rest;
    // Kept here as well because it can be set before there is an authentication half to receive
    // it.
    bool autoRefreshToken = true;

    // While the backend is awaited: the saved session as the first screen sees it.
    QString awaitedStorageKey;
    std::optional<Session> awaitedSession;
    // Set at most once, and never together with auth; both null means the backend is still
    // awaited.
    std::exception_ptr failure;
};

BackendClient::BackendClient(BackendConfig config, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(config)))
{
}

BackendClient::~BackendClient()
{
    // Only the registered instance clears the pointer, so deleting any other client leaves it
    // alone.
    if (g_instance == this)
        g_instance = nullptr;
}

BackendClient *BackendClient::instance()
{
    return g_instance;
}

// Nothing in here suspends and a QCoro task starts at once, so the instance is in place when the
// call returns.
QCoro::Task<BackendClient *> BackendClient::initialize(BackendConfig config)
{
    while (config.baseUrl.endsWith(u'/'))
        config.baseUrl.chop(1);
    auto *client = new BackendClient(std::move(config));
    // The old client's destructor sets g_instance to null, so the new one is assigned after it.
    delete g_instance;
    g_instance = client;
    client->connectBackend();
    co_return client;
}

BackendClient *BackendClient::initializeAwaitingBackend(QString sessionBaseUrl)
{
    auto *client = new BackendClient(BackendConfig{});
    delete g_instance;
    g_instance = client;
    // This store serves only to take the snapshot; the authentication half opens its own in
    // connectBackend().
    SessionStore store(SessionStore::keyFor(sessionBaseUrl));
    client->d->awaitedStorageKey = store.key();
    // Unreadable counts as signed out, as for initialize(); its message comes once, with the
    // backend.
    client->d->awaitedSession = store.load(QDateTime::currentSecsSinceEpoch()).session;
    return client;
}

void BackendClient::setBackend(BackendConfig config)
{
    // The first outcome stands: a second backend, or one after a failure, is ignored.
    if (d->auth || d->failure)
        return;
    while (config.baseUrl.endsWith(u'/'))
        config.baseUrl.chop(1);
    d->config = std::move(config);
    // Noted before the snapshot is dropped. restoreSaved() emits nothing, so a difference has to
    // be announced here: a snapshot with a session and a store emptied since by another process
    // give SignedOut.
    const bool wasSignedIn = d->awaitedSession.has_value();
    d->awaitedSession.reset();
    connectBackend();
    const bool signedIn = d->auth->current().has_value();
    if (signedIn != wasSignedIn)
        Q_EMIT authStateChanged(signedIn ? AuthEvent::SignedIn : AuthEvent::SignedOut);
    // Comes last, because the requests it wakes go straight on to use the halves.
    Q_EMIT backendSettled();
}

void BackendClient::setBackendFailure(std::exception_ptr failure)
{
    // A null failure is ignored, since sending() recognizes a failed backend by a non-null
    // pointer.
    if (d->auth || d->failure || !failure)
        return;
    d->failure = std::move(failure);
    Q_EMIT backendSettled();
}

bool BackendClient::hasBackend() const
{
    // Stays false after setBackendFailure().
    return d->auth != nullptr;
}

void BackendClient::connectBackend()
{
    // The order matters: the REST half takes a reference to the authentication half, and the
    // refresh setting must be in place before restoreSaved() arms the timer by it.
    d->auth = std::make_unique<AuthSession>(d->config, d->sender);
    d->rest = std::make_unique<RestClient>(d->config, d->sender, *d->auth);
    connect(d->auth.get(), &AuthSession::authStateChanged, this, &BackendClient::authStateChanged);
    d->auth->setAutoRefreshToken(d->autoRefreshToken);
    d->auth->restoreSaved();
}

QCoro::Task<> BackendClient::backendKnown()
{
    // Uses the same wait as the requests and drops the pointer it returns.
    co_await sending();
}

QCoro::Task<BackendClient::Private *> BackendClient::sending()
{
    if (!d->auth && !d->failure) {
        // The client can be deleted while this waits, so the guard is tested before any member is
        // touched again.
        QPointer<BackendClient> self(this);
        co_await qCoro(this, &BackendClient::backendSettled);
        if (!self)
            throw Failure(QStringLiteral("The backend client was replaced while it waited"));
    }
    // The stored failure is kept, so each later request raises it too.
    if (d->failure)
        std::rethrow_exception(d->failure);
    co_return d.get();
}

QCoro::Task<> BackendClient::validateSavedSession()
{
    Private *p = co_await sending();
    co_await p->auth->validateSavedSession();
}

const BackendConfig &BackendClient::config() const
{
    return d->config;
}

const std::optional<Session> &BackendClient::currentSession() const
{
    // A reference taken while the backend is awaited points to the snapshot, which setBackend()
    // empties; it should not be held across that call.
    return d->auth ? d->auth->current() : d->awaitedSession;
}

std::optional<QString> BackendClient::currentUserId() const
{
    const std::optional<Session> &session = currentSession();
    if (!session)
        return std::nullopt;
    return session->userId;
}

QString BackendClient::sessionStorageKey() const
{
    return d->auth ? d->auth->storageKey() : d->awaitedStorageKey;
}

QString BackendClient::codeVerifierStorageKey()
{
    return AuthSession::codeVerifierStorageKey();
}

void BackendClient::setAutoRefreshToken(bool enabled)
{
    // Remembered in any case, so that a choice made while waiting reaches connectBackend().
    d->autoRefreshToken = enabled;
    if (d->auth)
        d->auth->setAutoRefreshToken(enabled);
}

// As in the other requests, the arguments are taken by value: they live in the coroutine's frame
// and remain valid however long sending() waits.
QCoro::Task<Row> BackendClient::selectSingle(QString table, QString columns, QString column,
                                             QString value)
{
    Private *p = co_await sending();
    Row row = co_await p->rest->selectSingle(std::move(table), std::move(columns),
                                             std::move(column), std::move(value));
    co_return row;
}

QCoro::Task<std::optional<Row>> BackendClient::selectMaybeSingle(QString table, QString columns,
                                                                 QString column, QString value)
{
    Private *p = co_await sending();
    std::optional<Row> row = co_await p->rest->selectMaybeSingle(
        std::move(table), std::move(columns), std::move(column), std::move(value));
    co_return row;
}

QCoro::Task<std::vector<Row>> BackendClient::selectList(QString table, QString columns,
                                                        std::optional<QString> column,
                                                        std::optional<QString> value)
{
    Private *p = co_await sending();
    std::vector<Row> rows = co_await p->rest->selectList(std::move(table), std::move(columns),
                                                         std::move(column), std::move(value));
    co_return rows;
}

QCoro::Task<> BackendClient::insert(QString table, Json values)
{
    Private *p = co_await sending();
    co_await p->rest->insert(std::move(table), std::move(values));
}

QCoro::Task<std::vector<Row>>
BackendClient::update(QString table, Json values, QString column, QString value, bool returnRows,
                      std::vector<std::pair<QString, QString>> extraFilters)
{
    Private *p = co_await sending();
    std::vector<Row> rows =
        co_await p->rest->update(std::move(table), std::move(values), std::move(column),
                                 std::move(value), returnRows, std::move(extraFilters));
    co_return rows;
}

QCoro::Task<> BackendClient::signInWithPassword(QString email, QString password)
{
    Private *p = co_await sending();
    co_await p->auth->signInWithPassword(std::move(email), std::move(password));
}

QCoro::Task<SignUpAnswer> BackendClient::signUp(QString email, QString password)
{
    Private *p = co_await sending();
    SignUpAnswer answer = co_await p->auth->signUp(std::move(email), std::move(password));
    co_return answer;
}

QCoro::Task<> BackendClient::signOut()
{
    // While the backend is awaited, the local part of signing out waits as well, so the snapshot
    // still shows the session until then.
    Private *p = co_await sending();
    co_await p->auth->signOut();
}

QCoro::Task<> BackendClient::exchangeCodeForSession(QString authCode)
{
    Private *p = co_await sending();
    co_await p->auth->exchangeCodeForSession(std::move(authCode));
}

QCoro::Task<bool> BackendClient::handleDeepLink(QUrl url)
{
    // A link that arrives before the backend is known is held here and handled afterwards.
    Private *p = co_await sending();
    const bool handled = co_await p->auth->handleDeepLink(std::move(url));
    co_return handled;
}
