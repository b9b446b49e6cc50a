#pragma once

// The one backend client of a run: authentication with a persisted session, and the REST table
// interface. Every request fails with the error types of core/errors.h: BackendError (a REST
// request refused), AuthFailure (an authentication request refused), NetworkError (no answer).

#include "backend/auth_session.h"
#include "backend/backend_config.h"
#include "backend/rest_client.h"
#include "backend/session.h"
#include "core/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BackendClient : public QObject
{
    Q_OBJECT
public:
    // The run's instance; null before initialize().
    static BackendClient *instance();

    // Creates the run's instance (replacing an earlier one, which must be idle), loads the saved
    // session without an expiry check and installs it. A saved session that cannot be read leaves
    // the client signed out.
    static QCoro::Task<BackendClient *> initialize(BackendConfig config);
    // Creates the run's instance for a backend whose address and key come later (a local backend
    // still starting), so that the first screen need not wait for it: the saved session for
    // `sessionBaseUrl`'s host is read at once, without a message when it cannot be read. Every
    // request waits for setBackend(); after setBackendFailure() it raises that failure instead.
    static BackendClient *initializeAwaitingBackend(QString sessionBaseUrl);
    // The awaited backend: the saved session is loaded as initialize() does (an authentication
    // event follows when another process signed in or out meanwhile), then the waiting requests go
    // out in the order they were made.
    void setBackend(BackendConfig config);
    // The awaited backend will never come: waiting and later requests raise `failure`.
    void setBackendFailure(std::exception_ptr failure);
    bool hasBackend() const;
    // Returns once the backend is known; raises the failure of a backend that never comes.
    QCoro::Task<> backendKnown();
    // Refreshes an expired restored session, or signs out one that has no refresh token or could
    // not be read; announces the outcome as an event. A valid session gives no event.
    QCoro::Task<> validateSavedSession();

    // Empty while the backend is awaited.
    const BackendConfig &config() const;
    const std::optional<Session> &currentSession() const;
    std::optional<QString> currentUserId() const;
    // The preferences key that holds the session: "sb-" + first label of the host + "-auth-token".
    QString sessionStorageKey() const;
    static QString codeVerifierStorageKey();

    // On by default: the session is refreshed shortly before its access token expires.
    void setAutoRefreshToken(bool enabled);

    QCoro::Task<Row> selectSingle(QString table, QString columns, QString column, QString value);
    QCoro::Task<std::optional<Row>> selectMaybeSingle(QString table, QString columns,
                                                      QString column, QString value);
    QCoro::Task<std::vector<Row>> selectList(QString table, QString columns,
                                             std::optional<QString> column = {},
                                             std::optional<QString> value = {});
    QCoro::Task<> insert(QString table, Json values);
    // Without returnRows the result is always empty. Extra `eq.` filters (column, value) make the
    // update conditional on values read before.
    QCoro::Task<std::vector<Row>>
    update(QString table, Json values, QString column, QString value, bool returnRows,
           std::vector<std::pair<QString, QString>> extraFilters = {});

    QCoro::Task<> signInWithPassword(QString email, QString password);
    QCoro::Task<SignUpAnswer> signUp(QString email, QString password);
    // Local scope: the session and the code verifier are gone, and the signed-out event sent,
    // before the service is told; its 401, 403 and 404 count as success.
    QCoro::Task<> signOut();
    QCoro::Task<> exchangeCodeForSession(QString authCode);
    // An incoming deep link: exchanges its `code` for a session. False when the link carries no
    // authentication callback.
    QCoro::Task<bool> handleDeepLink(QUrl url);

Q_SIGNALS:
    void authStateChanged(AuthEvent event);
    // An awaited backend became known, or failed.
    void backendSettled();

private:
    explicit BackendClient(BackendConfig config, QObject *parent = nullptr);
    struct Private;
    // The parts that send, once the backend is known.
    QCoro::Task<Private *> sending();
    void connectBackend();

public:
    ~BackendClient() override;

private:
    std::unique_ptr<Private> d;
};
