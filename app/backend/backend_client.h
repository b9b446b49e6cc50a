#pragma once

// Contract of the one backend client of a run; the implementation lives beside it.

#include "core/json.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

using Row = Json;  // one table row: column name -> JSON value

struct BackendConfig
{
    QString baseUrl;  // no trailing slash
    QString anonKey;

    // The build's values, overridden by QUELVO_BACKEND_URL / QUELVO_ANON_KEY; empty when neither
    // is set (local mode).
    static BackendConfig fromBuildAndEnvironment();
};

struct Session
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0;  // seconds since the epoch
    QString userId;
    Json user;             // the user object as the service returned it
};

enum class AuthEvent { InitialSession, SignedIn, TokenRefreshed, SignedOut };

class BackendClient : public QObject
{
    Q_OBJECT
public:
    // The run's instance; exists after initialize().
    static BackendClient *instance();

    // Creates the instance, loads the saved session (without an expiry check) and installs it.
    static QCoro::Task<BackendClient *> initialize(BackendConfig config);
    // Refreshes or signs out the restored session; announces the outcome as an event.
    QCoro::Task<> validateSavedSession();

    const BackendConfig &config() const;
    const std::optional<Session> &currentSession() const;
    std::optional<QString> currentUserId() const;

    QCoro::Task<Row> selectSingle(QString table, QString columns, QString column, QString value);
    QCoro::Task<std::optional<Row>> selectMaybeSingle(QString table, QString columns,
                                                      QString column, QString value);
    QCoro::Task<std::vector<Row>> selectList(QString table, QString columns,
                                             std::optional<QString> column = {},
                                             std::optional<QString> value = {});
    QCoro::Task<> insert(QString table, Json values);
    // Extra `eq.` filters (column, value) make the update conditional.
    QCoro::Task<std::vector<Row>> update(QString table, Json values, QString column, QString value,
                                         bool returnRows,
                                         std::vector<std::pair<QString, QString>> extraFilters = {});

    QCoro::Task<> signInWithPassword(QString email, QString password);
    // The returned JSON is the service's answer (user, and a session unless e-mail confirmation
    // is required).
    QCoro::Task<Json> signUp(QString email, QString password);
    QCoro::Task<> signOut();
    QCoro::Task<> exchangeCodeForSession(QString authCode);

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
