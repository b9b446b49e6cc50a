#include "local_backend_process.h"

#include "core/errors.h"
#include "core/json.h"
#include "core/user_folders.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

// Fires settled() once: at the first full line on standard output, at a start error, at the
// end of the process or at the timeout, whichever comes first.
class StartWatch : public QObject
{
    Q_OBJECT
public:
    StartWatch(QProcess *process, int timeoutMs)
    {
        connect(process, &QProcess::readyReadStandardOutput, this, [this, process] {
            if (process->canReadLine())
                settle();
        });
        connect(process, &QProcess::errorOccurred, this, &StartWatch::settle);
        connect(process, &QProcess::finished, this, &StartWatch::settle);
        QTimer::singleShot(timeoutMs, this, &StartWatch::settle);
    }

Q_SIGNALS:
    void settled();

private:
    void settle()
    {
        if (m_settled)
            return;
        m_settled = true;
        QMetaObject::invokeMethod(this, &StartWatch::settled, Qt::QueuedConnection);
    }

    bool m_settled = false;
};

constexpr char loopbackHost[] = "127.0.0.1";

// Outside the coroutine: GCC 12 cannot compile a braced list of QStringLiterals inside one.
QStringList serverArguments(const QString &dataFolder, int port)
{
    return {QStringLiteral("--host"),       QString::fromLatin1(loopbackHost),
            QStringLiteral("--port"),       QString::number(port),
            QStringLiteral("--data"),       dataFolder,
            QStringLiteral("--watch-stdin")};
}

} // namespace

LocalBackendProcess::LocalBackendProcess(QObject *parent) : QObject(parent) {}

LocalBackendProcess::~LocalBackendProcess()
{
    stop();
}

QString LocalBackendProcess::defaultProgram()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quelvo-backend.exe");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/quelvo-backend");
#endif
}

QString LocalBackendProcess::defaultDataFolder()
{
    return UserFolders::data() + QStringLiteral("/quelvo/backend");
}

QString LocalBackendProcess::hostUrl()
{
    return QStringLiteral("http://") + QString::fromLatin1(loopbackHost);
}

void LocalBackendProcess::checkStartable(const QString &program, const QString &dataFolder)
{
    if (!QFileInfo(program).isExecutable())
        throw Failure(QString::fromLatin1("The local backend was not found at ") +
                      QDir::toNativeSeparators(program));
    if (!QDir().mkpath(dataFolder))
        throw FileSystemError(QString::fromLatin1("Creation failed"), dataFolder);
}

QCoro::Task<BackendConfig> LocalBackendProcess::start(QString program, QString dataFolder,
                                                      int timeoutMs, int port)
{
    stop();
    checkStartable(program, dataFolder);

    auto *process = new QProcess;
    m_process = process;
    // Unforwarded, the log is kept until the start succeeds: a server that ends at once says why.
    if (m_logForwarded)
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    StartWatch watch(m_process, timeoutMs);
    m_process->start(program, serverArguments(dataFolder, port));
    QPointer<LocalBackendProcess> self(this);
    co_await qCoro(&watch, &StartWatch::settled);
    if (!self || m_process != process)
        throw Failure(QString::fromLatin1("The local backend was stopped while it started"));

    if (!m_process->canReadLine()) {
        QString why = m_process->state() == QProcess::NotRunning
                          ? (m_process->error() == QProcess::FailedToStart
                                 ? m_process->errorString()
                                 : QString::fromLatin1("it ended with exit code %1")
                                       .arg(m_process->exitCode()))
                          : QString::fromLatin1("it did not answer in time");
        const QString said = QString::fromUtf8(m_process->readAllStandardError()).trimmed();
        if (!said.isEmpty())
            why += QString::fromLatin1(" (") + said.section(u'\n', -1) + u')';
        stop();
        throw Failure(QString::fromLatin1("The local backend did not start: ") + why);
    }
    const QByteArray line = m_process->readLine().trimmed();
    const Json startLine = parseJson(line).value_or(Json());
    if (!startLine.is_object() || !startLine.contains("url") || !startLine["url"].is_string() ||
        !startLine.contains("anon_key") || !startLine["anon_key"].is_string()) {
        stop();
        throw Failure(
            QString::fromLatin1("The local backend did not start: unexpected start line"));
    }
    if (!m_logForwarded) {
        m_process->readAllStandardError();
        connect(m_process, &QProcess::readyReadStandardError, m_process,
                [process] { process->readAllStandardError(); });
    }
    // stop() lets go of the process before it ends; any other end was not asked for.
    connect(m_process, &QProcess::finished, this, [this, process] {
        if (m_process == process)
            Q_EMIT endedUnexpectedly();
    });
    // The local backend signs its own logo address.
    co_return BackendConfig{toQString(startLine["url"].get<std::string>()),
                            toQString(startLine["anon_key"].get<std::string>()),
                            stringMember(startLine, "logo_url").value_or(QString()),
                            stringMember(startLine, "proof_key").value_or(QString())};
}

void LocalBackendProcess::stop()
{
    if (!m_process)
        return;
    QProcess *process = std::exchange(m_process, nullptr);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // Deleting a running QProcess kills it; the server should finish its writes instead, so
    // the object goes only once the process has ended.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
#ifdef Q_OS_WIN
    // A console program gets no polite signal; the end of its input is its cue (--watch-stdin).
    process->closeWriteChannel();
    QTimer::singleShot(5000, process, [process] { process->kill(); });
#else
    process->terminate();
#endif
}

bool LocalBackendProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 LocalBackendProcess::processId() const
{
    return m_process ? m_process->processId() : 0;
}

#include "local_backend_process.moc"
