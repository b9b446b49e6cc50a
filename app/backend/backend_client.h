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
    // Refreshes an expired restored session, or signs out one that has no refresh token or could
    // not be read; announces the outcome as an event. A valid session gives no event.
    QCoro::Task<> validateSavedSession();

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

private:
    explicit BackendClient(BackendConfig config, QObject *parent = nullptr);

public:
    ~BackendClient() override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
