#include "backend_client.h"

#include "backend/request_sender.h"

namespace {

BackendClient *g_instance = nullptr;

} // namespace

// Both halves send through one sender; the REST half asks the session for its bearer.
struct BackendClient::Private
{
    explicit Private(BackendConfig config)
        : config(std::move(config)), auth(this->config, sender), rest(this->config, sender, auth)
    {
    }

    BackendConfig config;
    RequestSender sender;
    AuthSession auth;
    RestClient rest;
};

BackendClient::BackendClient(BackendConfig config, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(config)))
{
    connect(&d->auth, &AuthSession::authStateChanged, this, &BackendClient::authStateChanged);
}

BackendClient::~BackendClient()
{
    if (g_instance == this)
        g_instance = nullptr;
}

BackendClient *BackendClient::instance()
{
    return g_instance;
}

QCoro::Task<BackendClient *> BackendClient::initialize(BackendConfig config)
{
    while (config.baseUrl.endsWith(u'/'))
        config.baseUrl.chop(1);
    auto *client = new BackendClient(std::move(config));
    delete g_instance;
    g_instance = client;
    client->d->auth.restoreSaved();
    co_return client;
}

QCoro::Task<> BackendClient::validateSavedSession()
{
    return d->auth.validateSavedSession();
}

const BackendConfig &BackendClient::config() const
{
    return d->config;
}

const std::optional<Session> &BackendClient::currentSession() const
{
    return d->auth.current();
}

std::optional<QString> BackendClient::currentUserId() const
{
    const std::optional<Session> &session = d->auth.current();
    if (!session)
        return std::nullopt;
    return session->userId;
}

QString BackendClient::sessionStorageKey() const
{
    return d->auth.storageKey();
}

QString BackendClient::codeVerifierStorageKey()
{
    return AuthSession::codeVerifierStorageKey();
}

void BackendClient::setAutoRefreshToken(bool enabled)
{
    d->auth.setAutoRefreshToken(enabled);
}

QCoro::Task<Row> BackendClient::selectSingle(QString table, QString columns, QString column,
                                             QString value)
{
    return d->rest.selectSingle(std::move(table), std::move(columns), std::move(column),
                                std::move(value));
}

QCoro::Task<std::optional<Row>> BackendClient::selectMaybeSingle(QString table, QString columns,
                                                                 QString column, QString value)
{
    return d->rest.selectMaybeSingle(std::move(table), std::move(columns), std::move(column),
                                     std::move(value));
}

QCoro::Task<std::vector<Row>> BackendClient::selectList(QString table, QString columns,
                                                        std::optional<QString> column,
                                                        std::optional<QString> value)
{
    return d->rest.selectList(std::move(table), std::move(columns), std::move(column),
                              std::move(value));
}

QCoro::Task<> BackendClient::insert(QString table, Json values)
{
    return d->rest.insert(std::move(table), std::move(values));
}

QCoro::Task<std::vector<Row>>
BackendClient::update(QString table, Json values, QString column, QString value, bool returnRows,
                      std::vector<std::pair<QString, QString>> extraFilters)
{
    return d->rest.update(std::move(table), std::move(values), std::move(column), std::move(value),
                          returnRows, std::move(extraFilters));
}

QCoro::Task<> BackendClient::signInWithPassword(QString email, QString password)
{
    return d->auth.signInWithPassword(std::move(email), std::move(password));
}

QCoro::Task<SignUpAnswer> BackendClient::signUp(QString email, QString password)
{
    return d->auth.signUp(std::move(email), std::move(password));
}

QCoro::Task<> BackendClient::signOut()
{
    return d->auth.signOut();
}

QCoro::Task<> BackendClient::exchangeCodeForSession(QString authCode)
{
    return d->auth.exchangeCodeForSession(std::move(authCode));
}

QCoro::Task<bool> BackendClient::handleDeepLink(QUrl url)
{
    return d->auth.handleDeepLink(std::move(url));
}
