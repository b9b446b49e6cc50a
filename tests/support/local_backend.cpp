/*
 * Runs the backend program as a child process and talks to it over HTTP. start() launches it and
 * waits for one JSON line on its standard output, which supplies the address and keys that later
 * requests use; stop() ends it. The data folder, signing secret and clock offset belong to the
 * object rather than to the process, so restart() and advanceClock() continue with the same data,
 * and tokens signed earlier keep their valid signature. The helpers for users and rows use the
 * HTTP interface, while the log and the mailbox are read from the data folder.
 */
#include "local_backend.h"

#include "backend/backend_client.h"
#include "build_dir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Tokens use the URL alphabet without padding: the single byte "a" becomes "YQ", not "YQ==".
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Gives two digits per byte, so 32 bytes make a text of 64 characters.
QString randomHex(int bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (char &c : data)
        c = char(generator->bounded(256));
    return QString::fromLatin1(data.toHex());
}

// Records a test failure and also throws, because start() cannot go on without a server. Thrown
// out of the constructor, it means that the destructor does not run and the members clean up after
// themselves.
[[noreturn]] void startFailed(const QString &why)
{
    ADD_FAILURE() << "quelvo-backend did not start: " << why.toStdString();
    throw std::runtime_error("quelvo-backend did not start: " + why.toStdString());
}

QString logFile(const QString &dataDir)
{
    return dataDir + QStringLiteral("/server.log");
}

} // namespace

LocalBackend::LocalBackend() : LocalBackend(Options{}) {}

LocalBackend::LocalBackend(Options options) : m_options(std::move(options))
{
    // Without a given folder the object makes a temporary one of its own. A given folder stays the
    // caller's, so its data can outlive this object.
    if (m_options.dataDir.isEmpty()) {
        m_ownDataDir = std::make_unique<QTemporaryDir>();
        m_dataDir = m_ownDataDir->path();
    } else {
        m_dataDir = m_options.dataDir;
    }
    // Known to the test so that it can sign tokens of its own; the server takes it from here.
    m_jwtSecret = m_options.environment.value(QStringLiteral("QUELVO_JWT_SECRET"), randomHex(32));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Valid for 315,360,000 seconds, about ten years, so that a test can move the clock far ahead
    // without losing access.
    m_serviceKey = signToken(Json{{"iss", "quelvo-backend"},
                                  {"role", "service_role"},
                                  {"iat", now},
                                  {"exp", now + 10 * 365 * 24 * 3600}});
    start();
}

LocalBackend::~LocalBackend()
{
    stop();
}

// Holds what the latest start reported. restart() does not ask for the old port, so take the
// configuration again after it.
BackendConfig LocalBackend::config() const
{
    return BackendConfig{m_baseUrl, m_anonKey, {}, m_proofKey};
}

int LocalBackend::port() const
{
    return QUrl(m_baseUrl).port();
}

// Signs "header.payload" with HMAC-SHA256 and appends the signature as a third part. The key is
// the secret's text itself, not the bytes its hex digits stand for. The claims are not checked, so
// a test can sign expired or odd ones.
QString LocalBackend::signToken(const Json &claims) const
{
    const QByteArray header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    const QByteArray payload = base64Url(compactJson(claims));
    const QByteArray signingInput = header + '.' + payload;
    const QByteArray signature = QMessageAuthenticationCode::hash(
        signingInput, m_jwtSecret.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(signingInput + '.' + base64Url(signature));
}

QString LocalBackend::programPath()
{
    const QString dir = buildDir();
#ifdef _WIN32
    return dir + QStringLiteral("/quelvo-backend.exe");
#else
    return dir + QStringLiteral("/quelvo-backend");
#endif
}

// Returns only once the server has announced itself; otherwise it throws. A previous process must
// have been stopped, since its object is replaced here.
void LocalBackend::start(int port)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Slow password hashing is the point in production and only costs time in tests.
    environment.insert(QStringLiteral("QUELVO_PBKDF2_ITERATIONS"), QStringLiteral("1000"));
    // The order decides who wins: the test's variables override the iteration count above, while
    // the secret is set last so that it matches the one signToken() uses.
    environment.insert(m_options.environment);
    environment.insert(QStringLiteral("QUELVO_JWT_SECRET"), m_jwtSecret);

    // The log file goes in the data folder, so the folder must exist before the process does.
    QDir().mkpath(m_dataDir);
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(environment);
    // A file, not a pipe: a test that blocks without an event loop must never stall the server
    // on a full pipe.
    m_process->setStandardErrorFile(logFile(m_dataDir), QIODevice::Append);
    QStringList arguments{QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
                          m_dataDir, QStringLiteral("--watch-stdin")};
    if (m_clockOffset != 0)
        arguments << QStringLiteral("--clock-offset") << QString::number(m_clockOffset);
    // The test's own arguments come after the standard ones.
    arguments += m_options.arguments;
    m_process->start(programPath(), arguments);
    if (!m_process->waitForStarted(30000))
        startFailed(programPath() + QStringLiteral(": ") + m_process->errorString());

    QDeadlineTimer deadline(60000);
    // A complete line is looked for first, so it is accepted even if the process has ended since.
    // Each wait lasts at most a second, so that an exit or the 60 second limit is noticed: with
    // 40,000 ms left it waits 1,000, with 250 left it waits 250.
    while (!m_process->canReadLine()) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            // The "this->" is needed, as the new variable already hides the method of the same
            // name within its own initializer.
            const QString log = QString::fromUtf8(this->log());
            m_process->kill();
            m_process->waitForFinished(5000);
            startFailed(QStringLiteral("no start line; log:\n") + log);
        }
        m_process->waitForReadyRead(
            int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 1000))));
    }
    const QByteArray line = m_process->readLine().trimmed();
    // Text that is not JSON becomes a null value, which the object check below turns into a failed
    // start that quotes the line.
    const Json start = parseJson(line).value_or(Json());
    if (!start.is_object() || !start.contains("url") || !start.contains("anon_key"))
        startFailed(QStringLiteral("unexpected start line: ") + QString::fromUtf8(line));
    m_baseUrl = toQString(start["url"].get<std::string>());
    m_anonKey = toQString(start["anon_key"].get<std::string>());
    // The proof key is optional: without it the string is null and the start still succeeds.
    m_proofKey = stringMember(start, "proof_key").value_or(QString());
}

// Returns the exit code, or -1 if there was no process or it did not exit normally, for instance
// because it had to be killed.
int LocalBackend::stop()
{
    if (!m_process)
        return -1;
    int code = -1;
    // A process that ended by itself needs no signal, and its exit code is still returned.
    if (m_process->state() != QProcess::NotRunning) {
#ifdef _WIN32
        m_process->closeWriteChannel(); // it watches its input (--watch-stdin)
#else
        m_process->terminate();
#endif
        if (!m_process->waitForFinished(15000)) {
            ADD_FAILURE() << "quelvo-backend did not end on SIGTERM";
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    if (m_process->exitStatus() == QProcess::NormalExit)
        code = m_process->exitCode();
    // Dropping the process makes a second call return -1 at once, so the destructor can follow an
    // explicit stop().
    m_process.reset();
    return code;
}

void LocalBackend::restart()
{
    stop();
    start();
}

// The clock offset is a start argument, so the server has to be started again to change it.
// Keeping the port leaves the addresses that clients already hold valid.
void LocalBackend::advanceClock(qint64 seconds)
{
    const int samePort = port();
    stop();
    // The server closed its kept-alive connections; a client that has not seen that yet would
    // send its next request into a closed socket.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Advances add up: 3600 and then 60 start the server 3660 seconds ahead.
    m_clockOffset += seconds;
    start(samePort);
}

bool LocalBackend::isRunning() const
{
    // QProcess learns of the child's end from the event loop or one of its wait functions, so a
    // crash may show only after one of them has run.
    return m_process && m_process->state() == QProcess::Running;
}

// The file is opened for appending at each start, so the text covers earlier runs on the same data
// folder as well.
QByteArray LocalBackend::log() const
{
    QFile file(logFile(m_dataDir));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TestHttpReply LocalBackend::get(const QString &path, const QString &bearer,
                                const TestHttpHeaders &extraHeaders) const
{
    TestHttpHeaders headers{
        {"apikey", m_anonKey.toLatin1()},
        {"Authorization", "Bearer " + (bearer.isEmpty() ? m_anonKey : bearer).toLatin1()}};
    headers += extraHeaders;
    return TestHttp::send("GET", url(path), headers);
}

TestHttpReply LocalBackend::send(const QByteArray &method, const QString &path, const Json &body,
                                 const QString &bearer, const TestHttpHeaders &extraHeaders) const
{
    TestHttpHeaders headers{
        {"apikey", m_anonKey.toLatin1()},
        {"Authorization", "Bearer " + (bearer.isEmpty() ? m_anonKey : bearer).toLatin1()},
        {"Content-Type", "application/json"}};
    headers += extraHeaders;
    return TestHttp::send(method, url(path), headers,
                          body.is_null() ? QByteArray() : compactJson(body));
}

Json LocalBackend::signUp(const QString &email, const QString &password) const
{
    // A fixed challenge is enough here: tests that exchange codes build their own.
    const TestHttpReply reply =
        send("POST", QStringLiteral("/auth/v1/signup"),
             Json{{"email", email.toStdString()},
                  {"password", password.toStdString()},
                  {"code_challenge", "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"},
                  {"code_challenge_method", "s256"}});
    // A refusal fails the test and gives a null value, so a caller has to check the result before
    // using its members.
    if (reply.status != 200) {
        ADD_FAILURE() << "sign-up refused: " << reply.status << ' ' << reply.body.toStdString();
        return Json();
    }
    return reply.json();
}

namespace {

// The one integer column of the first row of a service-key read, -1 without one.
qint64 firstRowInteger(const TestHttpReply &reply, const char *column)
{
    const auto rows = parseJson(reply.body);
    // The array checks must come before the first row is read. An error reply, which is not an
    // array, and an empty result both give -1.
    if (!rows || !rows->is_array() || rows->empty() || !(*rows)[0][column].is_number_integer())
        return -1;
    return (*rows)[0][column].get<qint64>();
}

} // namespace

// Reads with the service key, so no session of the user is needed. A balance of 0 is thus distinct
// from -1, which means that none could be read.
qint64 LocalBackend::storedCredits(const QString &userId) const
{
    return firstRowInteger(
        get(QStringLiteral("/rest/v1/profiles?select=credits&id=eq.") + userId, m_serviceKey),
        "credits");
}

qint64 LocalBackend::analyticsValue(const QString &name) const
{
    return firstRowInteger(
        get(QStringLiteral("/rest/v1/analytics?select=value&name=eq.") + name, m_serviceKey),
        "value");
}

Json LocalBackend::signIn(const QString &email, const QString &password) const
{
    const TestHttpReply reply =
        send("POST", QStringLiteral("/auth/v1/token?grant_type=password"),
             Json{{"email", email.toStdString()}, {"password", password.toStdString()}});
    if (reply.status != 200) {
        ADD_FAILURE() << "sign-in refused: " << reply.status << ' ' << reply.body.toStdString();
        return Json();
    }
    return reply.json();
}

// Returns the session, with its access token, of a user who also has a profile row. It is null if
// neither signing up nor signing in gave a token.
Json LocalBackend::createUser(const QString &email, const QString &password,
                              const QString &fullName) const
{
    Json session = signUp(email, password);
    // A sign-up may give no token, either because it was refused or because the reply has none;
    // signing in is then the second chance.
    if (!session.contains("access_token"))
        session = signIn(email, password);
    if (!session.is_object() || !session.contains("access_token"))
        return Json();
    const std::string id = session["user"]["id"].get<std::string>();
    // The row is inserted with the user's own token, not the service key, as a signed-in client
    // would do it. The user_id joins the name and the first 10 characters of the id: "Ann" with an
    // id starting "0123456789ab" gives "Ann_0123456789".
    const TestHttpReply reply = send(
        "POST", QStringLiteral("/rest/v1/profiles"),
        Json{{"id", id},
             {"full_name", fullName.toStdString()},
             {"plan", "Free"},
             {"credits", 20},
             {"user_id", fullName.toStdString() + "_" + id.substr(0, 10)},
             {"country", "United States"},
             {"phone_number", "+15550100"}},
        toQString(session["access_token"].get<std::string>()), {{"Content-Profile", "public"}});
    // A refused insert fails the test, but the session is still returned.
    if (reply.status != 201)
        ADD_FAILURE() << "profile insert refused: " << reply.status << ' '
                      << reply.body.toStdString();
    return session;
}

// Changes only the columns named in the values. The service key goes into both the bearer and an
// extra apikey header, so the update does not depend on the user's session.
void LocalBackend::setProfile(const QString &userId, const Json &values) const
{
    const TestHttpReply reply = send(
        "PATCH",
        QStringLiteral("/rest/v1/profiles?id=eq.") +
            QString::fromLatin1(QUrl::toPercentEncoding(userId)),
        values, m_serviceKey, {{"apikey", m_serviceKey.toLatin1()}, {"Content-Profile", "public"}});
    if (reply.status != 204)
        ADD_FAILURE() << "profile update refused: " << reply.status << ' '
                      << reply.body.toStdString();
}

QString LocalBackend::confirmationLink(const QString &email) const
{
    QFile file(m_dataDir + QStringLiteral("/mailbox.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString link;
    // The address is trimmed and put in lower case before comparing, so a test may pass it as the
    // user typed it; the stored one is compared as it stands.
    const std::string wanted = email.trimmed().toLower().toStdString();
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The empty piece after the final line feed, like any line that is not JSON, becomes null
        // and is skipped.
        const Json message = parseJson(line).value_or(Json());
        // The search does not stop at a match, so with several messages to one address the last in
        // the file wins.
        if (message.is_object() && message.value("to", std::string()) == wanted)
            link = toQString(message.value("link", std::string()));
    }
    return link;
}

QString LocalBackend::confirmEmail(const QString &email) const
{
    const QString link = confirmationLink(email);
    if (link.isEmpty()) {
        ADD_FAILURE() << "no confirmation link for " << email.toStdString();
        return {};
    }
    const TestHttpReply reply = TestHttp::send("GET", link);
    // Success is a redirect, whose target is returned so that the test can go on from there.
    // Another status fails the test, yet the header is still read.
    if (reply.status != 303)
        ADD_FAILURE() << "confirmation link answered " << reply.status << ' '
                      << reply.body.toStdString();
    return QString::fromUtf8(reply.header("Location"));
}
