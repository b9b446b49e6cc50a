/*
 * Keeps the client's single session and turns each way of getting one into a POST to the
 * authentication service. Sign-in, sign-up, code exchange and refresh go through send(), and an
 * answer that holds a session ends in installSession(), which keeps it, saves it and rearms the
 * timer before telling listeners. freshBearer(), validateSavedSession() and the timer all renew
 * through refreshSession(), so they share one request. restoreSaved() comes first and emits
 * nothing; validateSavedSession() later settles what it found.
 */
#include "auth_session.h"

#include "backend/pkce.h"
#include "backend/request_sender.h"
#include "core/console.h"
#include "core/errors.h"
#include "core/platform.h"

#include <QDateTime>
#include <QLockFile>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr char codeVerifierKey[] = "supabase.auth.token-code-verifier";
// How long the timer waits before it tries a failed automatic refresh again.
constexpr std::chrono::seconds refreshRetryDelay{10};

// Whole seconds since the epoch, the unit of Session::expiresAt, so the two can be subtracted
// directly.
qint64 nowSeconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The authentication service has used several error shapes over time: {msg, error_code},
// {message, code} and OAuth's {error, error_description}.
AuthFailure authError(const HttpAnswer &answer)
{
    const auto json = parseJson(answer.body);
    // A body that is not a JSON object becomes the message as it stands, without a code.
    if (!json || !json->is_object())
        return AuthFailure(QString::fromUtf8(answer.body), answer.status);
    std::optional<QString> message;
    // The order matters: OAuth sends both members, and the readable description has to win over
    // the short "error". {"error":"invalid_grant","error_description":"Token expired"} gives the
    // message "Token expired" and, further down, the code "invalid_grant".
    for (const char *name : {"msg", "message", "error_description", "error"}) {
        message = stringMember(*json, name);
        if (message)
            break;
    }
    std::optional<QString> code = stringMember(*json, "error_code");
    if (!code)
        code = stringMember(*json, "code");
    // "error" is a code only beside a description; alone it has already served as the message.
    if (!code && json->contains("error_description"))
        code = stringMember(*json, "error");
    return AuthFailure(message.value_or(QString::fromUtf8(answer.body)), answer.status, code);
}

} // namespace

// The store's key is derived from m_config, because the parameter has been moved from by then.
// This relies on m_config being declared before m_store.
AuthSession::AuthSession(BackendConfig config, RequestSender &sender, QObject *parent)
    : QObject(parent), m_config(std::move(config)), m_sender(sender),
      m_store(SessionStore::keyFor(m_config.baseUrl))
{
    // Each installed session arms the timer anew for its own expiry, so it must not repeat by
    // itself.
    m_refreshTimer.setSingleShot(true);
    connect(&m_refreshTimer, &QTimer::timeout, this, &AuthSession::autoRefresh);
}

AuthSession::~AuthSession() = default;

void AuthSession::restoreSaved()
{
    // With neither a session nor an unreadable entry, m_saved stays None, and
    // validateSavedSession() then reports that nobody is signed in.
    SessionStore::Saved saved = m_store.load(nowSeconds());
    if (saved.session) {
        m_session = std::move(saved.session);
        m_saved = Saved::Restored;
        // A session that has already expired gets the shortest delay here, so it is renewed about
        // a second later even without validateSavedSession().
        scheduleAutoRefresh();
    } else if (saved.unreadable) {
        m_saved = Saved::Unreadable;
        consoleLine(QStringLiteral("The saved sign-in cannot be read; starting signed out"));
    }
}

QString AuthSession::codeVerifierStorageKey()
{
    return QString::fromLatin1(codeVerifierKey);
}

void AuthSession::setAutoRefreshToken(bool enabled)
{
    m_autoRefreshToken = enabled;
    // Serves both directions: it stops the timer when disabled and arms it for the current session
    // when enabled.
    scheduleAutoRefresh();
}

QCoro::Task<QString> AuthSession::freshBearer()
{
    // A failed renewal is raised to the caller instead of falling back to the anonymous key. The
    // session is looked up again afterwards, since it may have gone during the wait.
    if (m_session && m_session->isExpired(nowSeconds()))
        co_await refreshSession();
    // A copy: GCC 12 moves from a member named in a co_return.
    QString bearer = m_session ? m_session->accessToken : m_config.anonKey;
    co_return bearer;
}

QCoro::Task<> AuthSession::validateSavedSession()
{
    // Marked as validated before anything suspends, so a second call returns at once even while
    // the first still refreshes.
    const auto saved = std::exchange(m_saved, Saved::Validated);
    if (saved == Saved::Validated)
        co_return;
    if (saved == Saved::Unreadable) {
        // removeSession() clears the store only by comparing it with a held session. An unreadable
        // entry yielded none, so it is removed outright.
        m_store.remove();
        removeSession(/*announce=*/true);
        co_return;
    }
    if (!m_session) {
        Q_EMIT authStateChanged(AuthEvent::InitialSession);
        co_return;
    }
    if (!m_session->isExpired(nowSeconds()))
        co_return;
    if (m_session->refreshToken.isEmpty()) {
        consoleLine(
            QStringLiteral("The saved sign-in has expired and has no refresh token; signing out"));
        removeSession(/*announce=*/true);
        co_return;
    }
    // A failure is only logged: if the service refused the token, runRefresh() has already removed
    // the session and announced it, and after a server fault the session stays for a later
    // attempt.
    try {
        co_await refreshSession();
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Refreshing the saved sign-in failed: ") + errorString(error));
    }
}

// The parameters are taken by value because they must outlive the suspension. An empty answer
// gives null Json, while a successful status with a body that is not JSON still raises
// AuthFailure.
QCoro::Task<Json> AuthSession::send(QString path, QByteArray query, Json body, QString bearer)
{
    QUrl url(m_config.baseUrl + QStringLiteral("/auth/v1") + path);
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    HttpRequest request = m_config.request(url, bearer);
    request.method = "POST";
    request.headers.emplaceBack("Content-Type", "application/json");
    request.headers.emplaceBack("Accept", "application/json");
    // Null means a request without a body, as signOut() sends.
    if (!body.is_null())
        request.body = compactJson(body);
    const HttpAnswer answer = co_await m_sender.send(std::move(request));
    if (!answer.succeeded())
        throw authError(answer);
    if (answer.body.trimmed().isEmpty())
        co_return Json();
    auto json = parseJson(answer.body);
    if (!json)
        throw AuthFailure(QString::fromUtf8(answer.body), answer.status);
    co_return *json;
}

QCoro::Task<> AuthSession::signInWithPassword(QString email, QString password)
{
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const Json answer = co_await send(QStringLiteral("/token"), "grant_type=password",
                                      std::move(body), m_config.anonKey);
    // The current session is replaced only once the answer has been parsed, so a failed sign-in
    // leaves it untouched.
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The sign-in answer holds no session"));
    installSession(std::move(*session), AuthEvent::SignedIn);
}

QCoro::Task<SignUpAnswer> AuthSession::signUp(QString email, QString password)
{
    const QString verifier = Pkce::generateVerifier();
    // Saved before the request goes out, because exchangeCodeForSession() later needs this very
    // verifier to match the challenge sent here.
    if (PreferencesStore *store = m_store.preferences())
        store->setValue(codeVerifierStorageKey(), verifier);

    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    body["data"] = Json::object();
    body["code_challenge"] = Pkce::challengeS256(verifier).toStdString();
    body["code_challenge_method"] = "s256";
    const Json answer =
        co_await send(QStringLiteral("/signup"), QByteArray(), std::move(body), m_config.anonKey);

    SignUpAnswer result;
    if (auto session = Session::fromJson(answer, nowSeconds())) {
        // Copied first, since the session is moved away two lines below.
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

QCoro::Task<> AuthSession::signOut()
{
    // Copied first, because removeSession() destroys the session while the service still needs its
    // token for the logout.
    const QString accessToken = m_session ? m_session->accessToken : QString();
    // Unconditional, unlike removeSession(): a session that another process saved under the same
    // key goes too.
    m_store.remove();
    removeSession(/*announce=*/false);
    if (PreferencesStore *store = m_store.preferences())
        store->remove(codeVerifierStorageKey());
    // Announced only now, so that listeners find the session, the saved copy and the verifier
    // gone, whatever the service answers.
    Q_EMIT authStateChanged(AuthEvent::SignedOut);
    if (accessToken.isEmpty())
        co_return;
    try {
        co_await send(QStringLiteral("/logout"), "scope=local", Json(), accessToken);
    } catch (const AuthFailure &failure) {
        // The session is gone or unknown to the service already: that is what we wanted.
        const int status = failure.statusCode.value_or(0);
        // A failure without a status reads as 0 and is raised, as a 500 is.
        if (status != 401 && status != 403 && status != 404)
            throw;
    }
}

QCoro::Task<> AuthSession::exchangeCodeForSession(QString authCode)
{
    PreferencesStore *store = m_store.preferences();
    const auto verifier = store ? store->value(codeVerifierStorageKey()) : std::nullopt;
    if (!verifier || verifier->isEmpty())
        throw AuthFailure(QStringLiteral("Code verifier could not be found in local storage."));
    Json body = Json::object();
    body["auth_code"] = authCode.toStdString();
    body["code_verifier"] = verifier->toStdString();
    const Json answer = co_await send(QStringLiteral("/token"), "grant_type=pkce", std::move(body),
                                      m_config.anonKey);
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The code exchange answer holds no session"));
    // The verifier is dropped only after a session has arrived, so a failed exchange leaves it in
    // place for another attempt.
    if (store)
        store->remove(codeVerifierStorageKey());
    installSession(std::move(*session), AuthEvent::SignedIn);
}

QCoro::Task<bool> AuthSession::handleDeepLink(QUrl url)
{
    const QUrlQuery query(url);
    const QUrlQuery fragment(url.fragment());
    // Errors are looked for in both the query and the fragment, and before the code, so
    // "#error_description=Expired&error_code=otp_expired" raises "Expired". The code itself is
    // read from the query only.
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

QCoro::Task<> AuthSession::refreshSession()
{
    if (!m_session)
        co_return;
    // The first caller starts the refresh; later ones find the task and wait for it.
    if (!m_refreshInFlight)
        m_refreshInFlight = std::make_shared<QCoro::Task<>>(runRefresh(m_session->refreshToken));
    // This copy keeps the task alive while another waiter resets the member.
    const auto task = m_refreshInFlight;
    try {
        co_await *task;
    } catch (...) {
        // Cleared after a failure too, or later calls would meet the old error again. The
        // comparison protects a newer refresh: if one waiter resumes, clears the member and starts
        // another, the next waiter must not discard that one.
        if (m_refreshInFlight == task)
            m_refreshInFlight.reset();
        throw;
    }
    if (m_refreshInFlight == task)
        m_refreshInFlight.reset();
}

// The token passed in identifies the session this refresh was started for; after each wait it is
// compared with the current one, and a mismatch means the result no longer applies.
QCoro::Task<> AuthSession::runRefresh(QString refreshToken)
{
    if (refreshToken.isEmpty()) {
        removeSession(/*announce=*/true);
        throw AuthFailure(QStringLiteral("Auth session missing: no refresh token"));
    }
    // The program and the commands share the saved session. Whoever renewed it last saved it,
    // and spent the refresh token the others still hold: sending that one again would end the
    // session for everyone. So the saved one is read first, under a lock across processes.
    const std::unique_ptr<QLockFile> lock = co_await m_store.lockForRefresh();
    // A sign-out or a new sign-in while the refresh was under way wins over it.
    if (!m_session || m_session->refreshToken != refreshToken)
        co_return;
    const auto saved = m_store.load(nowSeconds()).session;
    QString spending = refreshToken;
    // Only a session of the same user is taken over. If this client holds R1 and another process
    // saved R2, a valid R2 session is installed without a request, and an expired one has R2 sent
    // instead of R1.
    if (saved && saved->userId == m_session->userId && saved->refreshToken != refreshToken &&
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
        answer = co_await send(QStringLiteral("/token"), "grant_type=refresh_token",
                               std::move(body), m_config.anonKey);
    } catch (const AuthFailure &failure) {
        // Refused (as opposed to a server fault): the refresh token is spent or revoked, so the
        // session can never be renewed.
        const int status = failure.statusCode.value_or(400);
        // A failure without a status counts as 400, a refusal. A 500 keeps the session so that it
        // can be tried again, and so does a session that changed during the request.
        if (status >= 400 && status < 500 && m_session && m_session->refreshToken == refreshToken)
            removeSession(/*announce=*/true);
        throw;
    }
    if (!m_session || m_session->refreshToken != refreshToken)
        co_return;
    auto session = Session::fromJson(answer, nowSeconds());
    if (!session)
        throw AuthFailure(QStringLiteral("The refresh answer holds no session"));
    // Saved while the lock is still held, so the next process to take it reads the new refresh
    // token.
    installSession(std::move(*session), AuthEvent::TokenRefreshed);
}

void AuthSession::autoRefresh()
{
    if (!m_session)
        return;
    // A timer slot cannot await, so the refresh runs as a detached coroutine that handles its own
    // errors. The guarded pointer is a parameter, not a capture, because parameters are kept in
    // the coroutine's frame while the lambda object is gone after the call.
    [](QPointer<AuthSession> self) -> QCoro::Task<> {
        try {
            co_await self->refreshSession();
        } catch (const std::exception &error) {
            consoleLine(QStringLiteral("Automatic token refresh failed: ") + errorString(error));
            // This object may have been deleted during the wait. A refused refresh has removed the
            // session, so only failures that leave one are retried.
            if (self && self->m_session && self->m_autoRefreshToken)
                self->m_refreshTimer.start(refreshRetryDelay);
        }
    }(this);
}

void AuthSession::scheduleAutoRefresh()
{
    if (!m_session || !m_autoRefreshToken) {
        m_refreshTimer.stop();
        return;
    }
    // Renew a minute before the end; short-lived tokens at half their remaining life.
    const qint64 remainingMs = (m_session->expiresAt - nowSeconds()) * 1000;
    // With 3600 s left the delay is 3540 s; with 90 s left it is 45 s.
    qint64 delayMs = remainingMs > 120'000 ? remainingMs - 60'000 : remainingMs / 2;
    // An expired session gives a negative delay, which becomes one second; the upper bound keeps
    // the milliseconds within an int, about 24.8 days.
    delayMs = std::clamp<qint64>(delayMs, 1000, std::numeric_limits<int>::max());
    m_refreshTimer.start(std::chrono::milliseconds(delayMs));
}

void AuthSession::installSession(Session session, std::optional<AuthEvent> event)
{
    m_session = std::move(session);
    m_store.save(*m_session);
    // State, store and timer are all up to date before the event, since a listener may read or
    // change the session at once.
    scheduleAutoRefresh();
    if (event)
        Q_EMIT authStateChanged(*event);
}

void AuthSession::removeSession(bool announce)
{
    // Only this client's own session leaves the store: a newer one saved by another process
    // stays signed in.
    if (m_session)
        m_store.removeIfSaved(*m_session);
    // Reset only after the store has compared its entry with this session.
    m_session.reset();
    m_refreshTimer.stop();
    if (announce)
        Q_EMIT authStateChanged(AuthEvent::SignedOut);
}
