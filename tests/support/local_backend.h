#pragma once

// The local backend (build/quelvo-backend) as a child process of a test: started on a free
// loopback port with its own data folder, stopped with SIGTERM when the object dies.

#include "core/json.h"
#include "test_http.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

struct BackendConfig;

class LocalBackend
{
public:
    struct Options
    {
        QStringList arguments;           // extra arguments, e.g. "--confirm-email"
        QProcessEnvironment environment; // added to (and overriding) the test's environment
        QString dataDir;                 // empty: a fresh temporary folder owned by this object
    };

    // Starts the server and waits for its start line; a failed start is a fatal test failure
    // (ADD_FAILURE plus an exception), so a test never runs against a missing server.
    LocalBackend();
    explicit LocalBackend(Options options);
    ~LocalBackend();

    LocalBackend(const LocalBackend &) = delete;
    LocalBackend &operator=(const LocalBackend &) = delete;

    QString baseUrl() const { return m_baseUrl; } // "http://127.0.0.1:PORT", no trailing slash
    QString anonKey() const { return m_anonKey; }
    // The key it proves itself with to whoever finds its announcement (its start line's).
    QString proofKey() const { return m_proofKey; }
    QString url(const QString &path) const { return m_baseUrl + path; }
    BackendConfig config() const;
    QString dataDir() const { return m_dataDir; }
    int port() const;

    // A key with the service role: passes every access rule, as Supabase's service key does.
    // Tests use it to set up rows a user could not write (say credits 1 or null).
    QString serviceKey() const { return m_serviceKey; }
    // A signed access token for any claims, made with the server's secret (expired tokens,
    // forged roles, other users).
    QString signToken(const Json &claims) const;

    // Stops the server (SIGTERM, then waits); returns its exit code, or -1 when it crashed
    // or had to be killed. Safe to call twice.
    int stop();
    // Starts it again on the same data folder (a new port when the options asked for 0).
    void restart();
    // Moves the server's clock forward (backward when negative) by restarting it on the same
    // data folder and port with --clock-offset: the tokens it issued so far age without the
    // test sleeping. Clients of this process notice the closed connections before it returns.
    void advanceClock(qint64 seconds);
    bool isRunning() const;

    // Everything the server wrote on standard error (its request log) so far.
    QByteArray log() const;

    // Plain requests with the anonymous key as apikey and the given bearer (the anonymous key
    // when empty).
    TestHttpReply get(const QString &path, const QString &bearer = {},
                      const TestHttpHeaders &extraHeaders = {}) const;
    TestHttpReply send(const QByteArray &method, const QString &path, const Json &body,
                       const QString &bearer = {}, const TestHttpHeaders &extraHeaders = {}) const;

    // POST /auth/v1/signup; the answer as it came (a session, or the user alone with
    // --confirm-email). ADD_FAILURE and a null value on a refused sign-up.
    Json signUp(const QString &email, const QString &password) const;
    // POST /auth/v1/token?grant_type=password; the session, or ADD_FAILURE and a null value.
    Json signIn(const QString &email, const QString &password) const;
    // A signed-in user with a profile row as the program's sign-up makes it (credits 20,
    // plan "Free", projects the table default); returns the session (access_token, user.id ...).
    Json createUser(const QString &email, const QString &password,
                    const QString &fullName = QStringLiteral("Test User")) const;
    // Sets profile columns of any user with the service key (fails the test when refused).
    void setProfile(const QString &userId, const Json &values) const;
    // Read with the service key: a user's stored credits, and a global counter ("appBuild",
    // "projects"); -1 when there is no such row.
    qint64 storedCredits(const QString &userId) const;
    qint64 analyticsValue(const QString &name) const;

    // With --confirm-email the server "mails" a confirmation link (DATA/mailbox.jsonl). The last
    // link sent to `email`, empty when none.
    QString confirmationLink(const QString &email) const;
    // Opens that link as the user's browser would and returns where it redirects: with a PKCE
    // sign-up, `redirect_to` (or the server's page) with "?code=<auth code>" for
    // /auth/v1/token?grant_type=pkce. Empty (and ADD_FAILURE) when there is no link.
    QString confirmEmail(const QString &email) const;

    // The server program: $QUELVO_BUILD_DIR/quelvo-backend, else the build folder of the tests.
    static QString programPath();

private:
    void start(int port = 0);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_ownDataDir;
    QString m_dataDir;
    QString m_jwtSecret;
    QString m_serviceKey;
    std::unique_ptr<QProcess> m_process;
    QString m_baseUrl;
    QString m_anonKey;
    QString m_proofKey;
    qint64 m_clockOffset = 0;
};
