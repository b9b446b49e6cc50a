#pragma once

#include "backend/backend_config.h"
#include "backend/session.h"
#include "backend/session_store.h"
#include "core/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class RequestSender;

enum class AuthEvent { InitialSession, SignedIn, TokenRefreshed, SignedOut };

// What sign-up answered: the new user, and whether it came with a session (no session when the
// service requires e-mail confirmation first).
struct SignUpAnswer
{
    Json user; // null when the answer holds no user
    bool signedIn = false;

    std::optional<QString> userId() const { return stringMember(user, "id"); }
};

// The authentication half of the backend client: signing in, up and out, the code exchange of
// e-mail links, and the session kept fresh and in the shared store. Refusals raise AuthFailure.
class AuthSession : public QObject
{
    Q_OBJECT
public:
    AuthSession(BackendConfig config, RequestSender &sender, QObject *parent = nullptr);
    ~AuthSession() override;

    // Installs the saved session without an expiry check; one that cannot be read leaves this
    // signed out until validateSavedSession().
    void restoreSaved();
    // Refreshes an expired restored session, or signs out one that has no refresh token or could
    // not be read; announces the outcome as an event. A valid session gives no event.
    QCoro::Task<> validateSavedSession();

    const std::optional<Session> &current() const { return m_session; }
    QString storageKey() const { return m_store.key(); }
    static QString codeVerifierStorageKey();
    void setAutoRefreshToken(bool enabled);

    // What authorizes a request: the access token, renewed first when it has expired; the
    // anonymous key when nobody is signed in.
    QCoro::Task<QString> freshBearer();

    QCoro::Task<> signInWithPassword(QString email, QString password);
    QCoro::Task<SignUpAnswer> signUp(QString email, QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> exchangeCodeForSession(QString authCode);
    QCoro::Task<bool> handleDeepLink(QUrl url);

Q_SIGNALS:
    void authStateChanged(AuthEvent event);

private:
    QCoro::Task<Json> send(QString path, QByteArray query, Json body, QString bearer);
    QCoro::Task<> refreshSession();
    QCoro::Task<> runRefresh(QString refreshToken);
    void autoRefresh();
    void installSession(Session session, std::optional<AuthEvent> event);
    void removeSession(bool announce);
    void scheduleAutoRefresh();

    BackendConfig m_config;
    RequestSender &m_sender;
    SessionStore m_store;
    std::optional<Session> m_session;
    QTimer m_refreshTimer;
    bool m_autoRefreshToken = true;
    // One refresh at a time: a refresh token is good for one use, so concurrent requests that
    // find the token expired wait for the same refresh.
    std::shared_ptr<QCoro::Task<>> m_refreshInFlight;
    enum class Saved { None, Restored, Unreadable, Validated } m_saved = Saved::None;
};
