#include "backend_client.h"

#include "backend/pkce.h"
#include "backend/request_sender.h"
#include "backend/rest_query.h"
#include "backend/session_store.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/platform.h"

#include <QDateTime>
#include <QLockFile>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

BackendClient *g_instance = nullptr;

constexpr char codeVerifierKey[] = "supabase.auth.token-code-verifier";
const QString multipleRowsMessage =
    QStringLiteral("JSON object requested, multiple (or no) rows returned");
constexpr std::chrono::seconds refreshRetryDelay{10};

qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

std::optional<QString> textMember(const Json &object, const char *name)
{
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return toQString(it->get_ref<const std::string &>());
    return toQString(it->dump());
}

QString rawText(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

BackendError restError(const HttpAnswer &answer)
{
    const QString status = QString::number(answer.status);
    const auto json = parseJson(answer.body);
    if (!json || !json->is_object())
        return BackendError(rawText(answer.body), status);
    return BackendError(textMember(*json, "message").value_or(rawText(answer.body)),
                        textMember(*json, "code").value_or(status), textMember(*json, "details"),
                        textMember(*json, "hint"));
}

// The authentication service has used several error shapes over time: {msg, error_code},
// {message, code} and OAuth's {error, error_description}.
AuthFailure authError(const HttpAnswer &answer)
{
    const auto json = parseJson(answer.body);
    if (!json || !json->is_object())
        return AuthFailure(rawText(answer.body), answer.status);
    std::optional<QString> message;
    for (const char *name : {"msg", "message", "error_description", "error"}) {
        message = stringMember(*json, name);
        if (message)
            break;
    }
    std::optional<QString> code = stringMember(*json, "error_code");
    if (!code)
        code = stringMember(*json, "code");
    if (!code && json->contains("error_description"))
        code = stringMember(*json, "error");
    return AuthFailure(message.value_or(rawText(answer.body)), answer.status, code);
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

Headers selectHeaders(const QByteArray &accept)
{
    return {{QByteArray("Accept-Profile"), QByteArray("public")}, {QByteArray("Accept"), accept}};
}

// The service returns no row unless asked to.
Headers writeHeaders(bool returnRows)
{
    return {
        {QByteArray("Content-Profile"), QByteArray("public")},
        {QByteArray("Content-Type"), QByteArray("application/json")},
        {QByteArray("Prefer"), returnRows ? QByteArray("return=representation") : QByteArray("")}};
}

// A 2xx body: JSON, or nothing when empty.
Json successBody(const HttpAnswer &answer)
{
    if (answer.body.trimmed().isEmpty())
        return Json();
    auto json = parseJson(answer.body);
    if (!json)
        throw BackendError(rawText(answer.body), QString::number(answer.status));
    return *json;
}

} // namespace

struct BackendClient::Private
{
    explicit Private(BackendConfig config)
        : config(std::move(config)), store(SessionStore::keyFor(this->config.baseUrl))
    {
    }

    BackendConfig config;
    SessionStore store;
    RequestSender sender;
    std::optional<Session> session;
    QTimer refreshTimer;
    bool autoRefreshToken = true;
    // One refresh at a time: a refresh token is good for one use, so concurrent requests that
    // find the token expired wait for the same refresh.
    std::shared_ptr<QCoro::Task<>> refreshInFlight;
    enum class Saved { None, Restored, Unreadable, Validated } saved = Saved::None;

    PreferencesStore *preferences() { return store.preferences(); }
};

BackendConfig BackendConfig::fromBuildAndEnvironment()
{
    BackendConfig config{QStringLiteral(QUELVO_BUILD_BACKEND_URL),
                         QStringLiteral(QUELVO_BUILD_ANON_KEY)};
    if (const QString url = qEnvironmentVariable("QUELVO_BACKEND_URL"); !url.isEmpty())
        config.baseUrl = url;
    if (const QString key = qEnvironmentVariable("QUELVO_ANON_KEY"); !key.isEmpty())
        config.anonKey = key;
    while (config.baseUrl.endsWith(u'/'))
        config.baseUrl.chop(1);
    return config;
}

BackendClient::BackendClient(BackendConfig config, QObject *parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(config)))
{
    d->refreshTimer.setSingleShot(true);
    connect(&d->refreshTimer, &QTimer::timeout, this, &BackendClient::autoRefresh);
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

    SessionStore::Saved saved = client->d->store.load(nowSeconds());
    if (saved.session) {
        client->d->session = std::move(saved.session);
        client->d->saved = Private::Saved::Restored;
        client->scheduleAutoRefresh();
    } else if (saved.unreadable) {
        client->d->saved = Private::Saved::Unreadable;
        consoleLine(QStringLiteral("The saved sign-in cannot be read; starting signed out"));
    }
    co_return client;
}

QCoro::Task<> BackendClient::validateSavedSession()
{
    const auto saved = std::exchange(d->saved, Private::Saved::Validated);
    if (saved == Private::Saved::Validated)
        co_return;
    if (saved == Private::Saved::Unreadable) {
        d->store.remove();
        removeSession(/*announce=*/true);
        co_return;
    }
    if (!d->session) {
        Q_EMIT authStateChanged(AuthEvent::InitialSession);
        co_return;
    }
    if (!d->session->isExpired(nowSeconds()))
        co_return;
    if (d->session->refreshToken.isEmpty()) {
        consoleLine(
            QStringLiteral("The saved sign-in has expired and has no refresh token; signing out"));
        removeSession(/*announce=*/true);
        co_return;
    }
    try {
        co_await refreshSession();
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Refreshing the saved sign-in failed: ") + errorString(error));
    }
}

const BackendConfig &BackendClient::config() const
{
    return d->config;
}

const std::optional<Session> &BackendClient::currentSession() const
{
    return d->session;
}

std::optional<QString> BackendClient::currentUserId() const
{
    if (!d->session)
        return std::nullopt;
    return d->session->userId;
}

QString BackendClient::sessionStorageKey() const
{
    return d->store.key();
}

QString BackendClient::codeVerifierStorageKey()
{
    return QString::fromLatin1(codeVerifierKey);
}

void BackendClient::setAutoRefreshToken(bool enabled)
{
    d->autoRefreshToken = enabled;
    scheduleAutoRefresh();
}

// ---- REST ----

QCoro::Task<Json> BackendClient::sendRest(QByteArray method, QString table, QByteArray query,
                                          QList<std::pair<QByteArray, QByteArray>> headers,
                                          std::optional<Json> body)
{
    co_await ensureFreshSession();

    QUrl url(d->config.baseUrl + QStringLiteral("/rest/v1/") +
             QString::fromLatin1(QUrl::toPercentEncoding(table)));
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    const QString bearer = d->session ? d->session->accessToken : d->config.anonKey;
    request.setRawHeader("apikey", d->config.anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    // Arguments are prepared apart: GCC 12 mishandles a conditional inside a co_await operand.
    std::optional<QByteArray> payload;
    if (body)
        payload = compactJson(*body);
    const HttpAnswer answer = co_await d->sender.send(request, method, std::move(payload));
    if (answer.status < 200 || answer.status > 299)
        throw restError(answer);
    co_return successBody(answer);
}

QCoro::Task<Row> BackendClient::selectSingle(QString table, QString columns, QString column,
                                             QString value)
{
    const QByteArray query = RestQuery().select(columns).equals(column, value).encoded();
    const Json body = co_await sendRest(
        "GET", table, query, selectHeaders("application/vnd.pgrst.object+json"), std::nullopt);
    if (body.is_object())
        co_return body;
    throw BackendError(multipleRowsMessage, QStringLiteral("406"));
}

QCoro::Task<std::optional<Row>> BackendClient::selectMaybeSingle(QString table, QString columns,
                                                                 QString column, QString value)
{
    const QByteArray query = RestQuery().select(columns).equals(column, value).encoded();
    const Json body =
        co_await sendRest("GET", table, query, selectHeaders("application/json"), std::nullopt);
    if (body.is_null() || (body.is_array() && body.empty()))
        co_return std::nullopt;
    if (body.is_array() && body.size() == 1)
        co_return body.front();
    if (body.is_array())
        throw BackendError(multipleRowsMessage, QStringLiteral("406"),
                           QStringLiteral("Results contain %1 rows, "
                                          "application/vnd.pgrst.object+json requires 1 row")
                               .arg(body.size()));
    throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
}

QCoro::Task<std::vector<Row>> BackendClient::selectList(QString table, QString columns,
                                                        std::optional<QString> column,
                                                        std::optional<QString> value)
{
    RestQuery query;
    query.select(columns);
    if (column)
        query.equals(*column, value.value_or(QString()));
    const Json body = co_await sendRest("GET", table, query.encoded(),
                                        selectHeaders("application/json"), std::nullopt);
    if (body.is_null())
        co_return std::vector<Row>{};
    if (!body.is_array())
        throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
    co_return std::vector<Row>(body.begin(), body.end());
}

QCoro::Task<> BackendClient::insert(QString table, Json values)
{
    co_await sendRest("POST", table, QByteArray(), writeHeaders(/*returnRows=*/false),
                      std::move(values));
}

QCoro::Task<std::vector<Row>>
BackendClient::update(QString table, Json values, QString column, QString value, bool returnRows,
                      std::vector<std::pair<QString, QString>> extraFilters)
{
    RestQuery query;
    query.equals(column, value);
    for (const auto &[extraColumn, extraValue] : extraFilters)
        query.equals(extraColumn, extraValue);
    if (returnRows)
        query.select(QStringLiteral("*"));
    const Json body = co_await sendRest("PATCH", table, query.encoded(), writeHeaders(returnRows),
                                        std::move(values));
    if (!returnRows)
        co_return std::vector<Row>{};
    if (body.is_null())
        co_return std::vector<Row>{};
    if (!body.is_array())
        throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
    co_return std::vector<Row>(body.begin(), body.end());
}

// ---- Authentication ----

QCoro::Task<Json> BackendClient::sendAuth(QString path, QByteArray query, Json body, QString bearer)
{
    QUrl url(d->config.baseUrl + QStringLiteral("/auth/v1") + path);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setRawHeader("apikey", d->config.anonKey.toUtf8());
    request.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Accept", "application/json");
    std::optional<QByteArray> payload;
    if (!body.is_null())
        payload = compactJson(body);
    const HttpAnswer answer = co_await d->sender.send(request, "POST", std::move(payload));
    if (answer.status < 200 || answer.status > 299)
        throw authError(answer);
    if (answer.body.trimmed().isEmpty())
        co_return Json();
    auto json = parseJson(answer.body);
    if (!json)
        throw AuthFailure(rawText(answer.body), answer.status);
    co_return *json;
}

QCoro::Task<> BackendClient::signInWithPassword(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const Json answer = co_await sendAuth(QStringLiteral("/token"), "grant_type=password",
                                          std::move(body), d->config.anonKey);
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The sign-in answer holds no session"));
    installSession(std::move(*session), AuthEvent::SignedIn);
}

QCoro::Task<SignUpAnswer> BackendClient::signUp(QString email, QString password)
{
    const QString verifier = Pkce::generateVerifier();
    if (PreferencesStore *store = d->preferences())
        store->setValue(codeVerifierStorageKey(), verifier);

    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["data"] = Json::object();
    body["code_challenge"] = Pkce::challengeS256(verifier).toStdString();
    body["code_challenge_method"] = "s256";
    const Json answer = co_await sendAuth(QStringLiteral("/signup"), QByteArray(), std::move(body),
                                          d->config.anonKey);

    SignUpAnswer result;
    if (auto session = Session::fromJson(answer, nowSeconds())) {
        result.user = session->user;
        result.signedIn = true;
        installSession(std::move(*session), AuthEvent::SignedIn);
    } else if (stringMember(answer, "id")) {
        result.user = answer; // e-mail confirmation pending: the answer is the user itself
    } else if (answer.is_object() && answer.contains("user") && answer["user"].is_object()) {
        result.user = answer["user"];
    }
    co_return result;
}

QCoro::Task<> BackendClient::signOut()
{
    const QString accessToken = d->session ? d->session->accessToken : QString();
    d->store.remove();
    removeSession(/*announce=*/false);
    if (PreferencesStore *store = d->preferences())
        store->remove(codeVerifierStorageKey());
    Q_EMIT authStateChanged(AuthEvent::SignedOut);
    if (accessToken.isEmpty())
        co_return;
    try {
        co_await sendAuth(QStringLiteral("/logout"), "scope=local", Json(), accessToken);
    } catch (const AuthFailure &failure) {
        // The session is gone or unknown to the service already: that is what we wanted.
        const int status = failure.statusCode.value_or(0);
        if (status != 401 && status != 403 && status != 404)
            throw;
    }
}

QCoro::Task<> BackendClient::exchangeCodeForSession(QString authCode)
{
    PreferencesStore *store = d->preferences();
    const auto verifier = store ? store->value(codeVerifierStorageKey()) : std::nullopt;
    if (!verifier || verifier->isEmpty())
        throw AuthFailure(QStringLiteral("Code verifier could not be found in local storage."));
    Json body = Json::object();
    body["auth_code"] = authCode.toStdString();
    body["code_verifier"] = verifier->toStdString();
    const Json answer = co_await sendAuth(QStringLiteral("/token"), "grant_type=pkce",
                                          std::move(body), d->config.anonKey);
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The code exchange answer holds no session"));
    if (store)
        store->remove(codeVerifierStorageKey());
    installSession(std::move(*session), AuthEvent::SignedIn);
}

QCoro::Task<bool> BackendClient::handleDeepLink(QUrl url)
{
    const QUrlQuery query(url);
    const QUrlQuery fragment(url.fragment());
    for (const QUrlQuery *part : {&query, &fragment}) {
        if (part->hasQueryItem(QStringLiteral("error_description"))) {
            const QString description =
                part->queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
            const QString code = part->queryItemValue(QStringLiteral("error_code"));
            throw AuthFailure(description, std::nullopt,
                              code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        }
    }
    if (!query.hasQueryItem(QStringLiteral("code")))
        co_return false;
    co_await exchangeCodeForSession(
        query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded));
    co_return true;
}

// ---- Session upkeep ----

QCoro::Task<> BackendClient::ensureFreshSession()
{
    if (d->session && d->session->isExpired(nowSeconds()))
        co_await refreshSession();
}

QCoro::Task<> BackendClient::refreshSession()
{
    if (!d->session)
        co_return;
    if (!d->refreshInFlight)
        d->refreshInFlight = std::make_shared<QCoro::Task<>>(runRefresh(d->session->refreshToken));
    const auto task = d->refreshInFlight;
    try {
        co_await *task;
    } catch (...) {
        if (d->refreshInFlight == task)
            d->refreshInFlight.reset();
        throw;
    }
    if (d->refreshInFlight == task)
        d->refreshInFlight.reset();
}

QCoro::Task<> BackendClient::runRefresh(QString refreshToken)
{
    if (refreshToken.isEmpty()) {
        removeSession(/*announce=*/true);
        throw AuthFailure(QStringLiteral("Auth session missing: no refresh token"));
    }
    // The program and the commands share the saved session. Whoever renewed it last saved it,
    // and spent the refresh token the others still hold: sending that one again would end the
    // session for everyone. So the saved one is read first, under a lock across processes.
    const std::unique_ptr<QLockFile> lock = co_await d->store.lockForRefresh();
    // A sign-out or a new sign-in while the refresh was under way wins over it.
    if (!d->session || d->session->refreshToken != refreshToken)
        co_return;
    const auto saved = d->store.load(nowSeconds()).session;
    QString spending = refreshToken;
    if (saved && saved->userId == d->session->userId && saved->refreshToken != refreshToken &&
        !saved->refreshToken.isEmpty()) {
        if (!saved->isExpired(nowSeconds())) {
            installSession(*saved, AuthEvent::TokenRefreshed);
            co_return;
        }
        spending = saved->refreshToken;
    }

    Json body = Json::object();
    body["refresh_token"] = spending.toStdString();
    Json answer;
    try {
        answer = co_await sendAuth(QStringLiteral("/token"), "grant_type=refresh_token",
                                   std::move(body), d->config.anonKey);
    } catch (const AuthFailure &failure) {
        // Refused (as opposed to a server fault): the refresh token is spent or revoked, so the
        // session can never be renewed.
        const int status = failure.statusCode.value_or(400);
        if (status >= 400 && status < 500 && d->session && d->session->refreshToken == refreshToken)
            removeSession(/*announce=*/true);
        throw;
    }
    if (!d->session || d->session->refreshToken != refreshToken)
        co_return;
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The refresh answer holds no session"));
    installSession(std::move(*session), AuthEvent::TokenRefreshed);
}

void BackendClient::autoRefresh()
{
    if (!d->session)
        return;
    [](QPointer<BackendClient> self) -> QCoro::Task<> {
        try {
            co_await self->refreshSession();
        } catch (const std::exception &error) {
            consoleLine(QStringLiteral("Automatic token refresh failed: ") + errorString(error));
            if (self && self->d->session && self->d->autoRefreshToken)
                self->d->refreshTimer.start(refreshRetryDelay);
        }
    }(this);
}

void BackendClient::scheduleAutoRefresh()
{
    if (!d->session || !d->autoRefreshToken) {
        d->refreshTimer.stop();
        return;
    }
    // Renew a minute before the end; short-lived tokens at half their remaining life.
    const qint64 remainingMs = (d->session->expiresAt - nowSeconds()) * 1000;
    qint64 delayMs = remainingMs > 120'000 ? remainingMs - 60'000 : remainingMs / 2;
    delayMs = std::clamp<qint64>(delayMs, 1000, std::numeric_limits<int>::max());
    d->refreshTimer.start(std::chrono::milliseconds(delayMs));
}

void BackendClient::installSession(Session session, std::optional<AuthEvent> event)
{
    d->session = std::move(session);
    d->store.save(*d->session);
    scheduleAutoRefresh();
    if (event)
        Q_EMIT authStateChanged(*event);
}

void BackendClient::removeSession(bool announce)
{
    // Only this client's own session leaves the store: a newer one saved by another process
    // stays signed in.
    if (d->session)
        d->store.removeIfSaved(*d->session);
    d->session.reset();
    d->refreshTimer.stop();
    if (announce)
        Q_EMIT authStateChanged(AuthEvent::SignedOut);
}
