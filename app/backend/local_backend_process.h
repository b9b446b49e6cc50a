#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class QProcess;

// The local backend of a run without a configured one: `quelvo-backend` from beside the
// executable, on a free loopback port, with its data in the user's data folder. It is stopped
// with SIGTERM when this object is told to stop or dies, and ends by itself when the program
// dies first (it watches its standard input, which closes with the program).
class LocalBackendProcess : public QObject
{
    Q_OBJECT
public:
    explicit LocalBackendProcess(QObject *parent = nullptr);
    ~LocalBackendProcess() override;

    // build/quelvo-backend beside the program.
    static QString defaultProgram();
    // <user data folder>/quelvo/backend
    static QString defaultDataFolder();
    // The server's address up to its port, which it picks when it starts: enough to find the
    // saved session of its users before it is up.
    static QString hostUrl();

    // Raises what would stop start() before the server runs: no program, no data folder (made
    // here when missing).
    static void checkStartable(const QString &program, const QString &dataFolder);
    // Starts the server and reads its start line {"url":..., "anon_key":..., "logo_url":...,
    // "proof_key":...}; raises Failure when it cannot start or says nothing usable within
    // `timeoutMs`. On `port` when given (another start on the address clients already have),
    // else on a free one.
    QCoro::Task<BackendConfig> start(QString program, QString dataFolder, int timeoutMs = 30000,
                                     int port = 0);
    // On by default: the server's request log joins this program's standard error. Off, it is
    // dropped, save for the last line of a server that ends during its start, which joins the
    // failure. Takes effect at the next start.
    void setLogForwarded(bool forwarded) { m_logForwarded = forwarded; }
    // SIGTERM; does not wait. Safe to call twice.
    void stop();

    bool isRunning() const;
    qint64 processId() const;

Q_SIGNALS:
    // The server that start() returned ended without stop(): it crashed or was killed.
    void endedUnexpectedly();

private:
    QProcess *m_process = nullptr;
    bool m_logForwarded = true;
};
