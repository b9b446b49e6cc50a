#pragma once

#include "backend/backend_config.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <optional>

class LocalBackendProcess;

// The program's local backend for as long as the program runs: started once, announced for the
// command line, and started again when it ends by itself (a crash, a kill), on the same port and
// data folder, so that the address, key and sign-in the program holds stay valid. The user hears
// of each such end once, through notice(). Past a few ends in a short time it is left down (it
// would only crash again) and notice() says so.
class LocalBackendKeeper : public QObject
{
    Q_OBJECT
public:
    LocalBackendKeeper(QString program, QString dataFolder, QObject *parent = nullptr);
    // Withdraws the announcement and stops the backend.
    ~LocalBackendKeeper() override;

    // The first start; raises as LocalBackendProcess::start does.
    QCoro::Task<BackendConfig> start();
    // On by default: each start is announced for the command line. Off for a command's own
    // backend, which no other process should use. Before start().
    void setAnnounced(bool announced) { m_announces = announced; }
    // On by default: the server's request log joins this program's standard error.
    void setLogForwarded(bool forwarded);
    // Whether a backend runs now.
    bool isRunning() const;
    qint64 processId() const;

    // Ends of the backend started again within this window count together.
    static constexpr int restartWindowMs = 60000;
    static constexpr int maxRestartsInWindow = 3;

Q_SIGNALS:
    // A sentence for the user: that the backend stopped and was started again, or why not.
    void notice(const QString &message);
    // A start after an end by itself succeeded (or finally failed); for tests and logs.
    void restartSettled(bool running);

private:
    void onEnded();
    QCoro::Task<> restart();
    void announce(const BackendConfig &config);

    QString m_program;
    QString m_dataFolder;
    LocalBackendProcess *m_process;
    std::optional<BackendConfig> m_config;
    std::optional<BackendConfig> m_announced;
    bool m_announces = true;
    QElapsedTimer m_windowStart;
    int m_restartsInWindow = 0;
};
