// The local backend as a process: its start line, clean shutdown, data kept across restarts,
// its secrets on disk, the storage objects, the generate function, and a log without secrets.
#include "support/local_backend.h"
#include "support/recording_server.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives only the permission bits: a directory whose mode is 040700 yields 0700. On failure it
// returns -1, which equals no expected mode, so a missing file fails the comparison.
int fileMode(const QString &path)
{
    // The keyword struct is needed because stat is also the name of the function called below.
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

// Reads the address of the generate function from the table where the server publishes it. Asking
// for a single object lets the value be read without unpacking an array.
QString apiUrlOf(const LocalBackend &backend, const QString &token)
{
    const TestHttpReply row =
        backend.get(QStringLiteral("/rest/v1/Important?select=value&name=eq.apiUrl"), token,
                    {{"Accept", "application/vnd.pgrst.object+json"}});
    return toQString(row.json().value("value", std::string()));
}

// Kept as raw bytes so that a test can compare what arrives upstream byte for byte.
const QByteArray kGenerateBody =
    R"({"contents":[{"parts":[{"text":"Make an app"}]}],"generationConfig":{"temperature":1.0}})";

} // namespace

TEST(QuelvoBackendProcess, RestartsOnItsDataAndStopsCleanly)
{
    // Declared before the backend, so the directory is removed only after the server using it is
    // gone.
    QTemporaryDir data;
    LocalBackend::Options options;
    options.dataDir = data.path();
    LocalBackend backend(options);
    EXPECT_TRUE(backend.baseUrl().startsWith(QLatin1String("http://127.0.0.1:")));
    const QString anonKey = backend.anonKey();
    const Json session =
        backend.createUser(QStringLiteral("keep@example.com"), QStringLiteral("password1"));
    // Differs from the balance of a new profile, so finding 3 after the restart shows that the row
    // was kept and not created again.
    backend.setProfile(toQString(session["user"]["id"].get<std::string>()), Json{{"credits", 3}});

    // The exit code, which tells an orderly shutdown from a crash or a kill.
    EXPECT_EQ(backend.stop(), 0);
    EXPECT_FALSE(backend.isRunning());
    EXPECT_TRUE(backend.log().contains("quelvo-backend: stopped"));

    backend.restart();
    // Clients hold on to this key, so it must stay the same across a restart.
    EXPECT_EQ(backend.anonKey(), anonKey);
    // Signs in instead of creating the user, which works only if the account came back from disk.
    const Json again =
        backend.signIn(QStringLiteral("keep@example.com"), QStringLiteral("password1"));
    const QString token = toQString(again["access_token"].get<std::string>());
    EXPECT_EQ(backend.get(QStringLiteral("/rest/v1/profiles?select=credits"), token).json(),
              (Json::array({Json{{"credits", 3}}})));
    // Rows that name the server follow its new port.
    EXPECT_EQ(apiUrlOf(backend, token),
              backend.baseUrl() + QStringLiteral("/functions/v1/generate"));
    const Json templates =
        backend.get(QStringLiteral("/rest/v1/template?select=name,thumbnail"), token).json();
    // Checked before the loop, which would pass without testing a thing if the list were empty.
    ASSERT_EQ(templates.size(), 6u);
    // rfind with position 0 can match only at the start, so this is a prefix test: each thumbnail
    // address begins with the server's present address.
    for (const Json &row : templates)
        EXPECT_EQ(row["thumbnail"].get<std::string>().rfind(backend.baseUrl().toStdString(), 0),
                  0u);
}

// The clock offset moves what the server issues: a token of an hour, issued after the clock
// went two hours ahead, is already past its end by the system's clock.
TEST(QuelvoBackendProcess, TheClockOffsetMovesTheServersTime)
{
    LocalBackend backend;
    const Json before =
        backend.createUser(QStringLiteral("clock@example.com"), QStringLiteral("password1"));
    const int port = backend.port();
    backend.advanceClock(2 * 3600);
    // The port stays the same, so addresses built before the clock moved remain usable.
    EXPECT_EQ(backend.port(), port);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const Json after =
        backend.signIn(QStringLiteral("clock@example.com"), QStringLiteral("password1"));
    // Two hours of offset plus one hour of lifetime put the end three hours ahead of the system
    // clock. With now = 1000 that is 11800, and anything from 11795 to 11805 passes to allow for
    // the time the requests take.
    EXPECT_GE(after["expires_at"].get<qint64>(), now + 3 * 3600 - 5);
    EXPECT_LE(after["expires_at"].get<qint64>(), now + 3 * 3600 + 5);
    const QString profile = QStringLiteral("/rest/v1/profiles?select=credits");
    // Issued before the jump for one hour, so by the server's clock it ended an hour ago. The
    // token issued after the jump is still good.
    EXPECT_EQ(backend.get(profile, toQString(before["access_token"].get<std::string>())).status,
              401);
    EXPECT_EQ(backend.get(profile, toQString(after["access_token"].get<std::string>())).status,
              200);

    // Documented as an option for tests; a value that is not a whole number is refused.
    struct Case
    {
        QStringList arguments;
        int exitCode;
        QByteArray output;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, "--clock-offset is for tests only"},
        {{QStringLiteral("--data"), backend.dataDir(), QStringLiteral("--clock-offset"),
          QStringLiteral("soon")},
         2,
         "--clock-offset must be a whole number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // Started directly and not through LocalBackend, because here the program is expected to
        // print something and exit instead of serving.
        QProcess server;
        server.start(LocalBackend::programPath(), c.arguments);
        // A server that accepted the bad value would keep running, and this wait would then fail
        // after ten seconds.
        ASSERT_TRUE(server.waitForFinished(10000));
        EXPECT_EQ(server.exitCode(), c.exitCode);
        // Both output streams are joined, so the test does not fix which one carries the text.
        EXPECT_TRUE(
            (server.readAllStandardOutput() + server.readAllStandardError()).contains(c.output));
    }
}

TEST(QuelvoBackendProcess, MakesItsSecretOnceAndKeepsItsFilesPrivate)
{
    QTemporaryDir parent;
    LocalBackend::Options options;
    // A directory that does not exist yet: the server has to create it, and so its mode is the
    // server's own choice.
    options.dataDir = parent.path() + QStringLiteral("/data");
    options.environment.insert(QStringLiteral("QUELVO_JWT_SECRET"), QString());
    LocalBackend backend(options);
    // Puts an account into the database before the modes of the files are looked at.
    backend.signUp(QStringLiteral("files@example.com"), QStringLiteral("password1"));

    EXPECT_EQ(fileMode(options.dataDir), 0700);
    for (const char *name : {"jwt_secret", "quelvo.db"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fileMode(options.dataDir + u'/' + QLatin1String(name)), 0600);
    }
    QFile secretFile(options.dataDir + QStringLiteral("/jwt_secret"));
    ASSERT_TRUE(secretFile.open(QIODevice::ReadOnly));
    // Trimmed so that a line break at the end of the file does not count towards the length.
    const QByteArray secret = secretFile.readAll().trimmed();
    EXPECT_GE(secret.size(), 43);

    const QString key = backend.anonKey();
    // The key must survive the restart, so the server has to read its stored secret back and not
    // make a new one.
    backend.restart();
    EXPECT_EQ(backend.anonKey(), key);
}

TEST(QuelvoBackendProcess, ServesTheLogoAndThumbnails)
{
    LocalBackend backend;
    const Json session =
        backend.createUser(QStringLiteral("pictures@example.com"), QStringLiteral("password1"));
    const QString token = toQString(session["access_token"].get<std::string>());

    // Signing needs a signed-in user. It returns a path with a token that grants access to this
    // one object.
    const TestHttpReply signing =
        backend.send("POST", QStringLiteral("/storage/v1/object/sign/app/new%20logo.png"),
                     Json{{"expiresIn", 60}}, token);
    ASSERT_EQ(signing.status, 200) << signing.body.toStdString();
    const QString signedPath = toQString(signing.json()["signedURL"].get<std::string>());
    EXPECT_TRUE(signedPath.startsWith(QLatin1String("/object/sign/app/new%20logo.png?token=")));

    // The signed path is relative to the storage service, so its prefix is added here. No headers
    // are sent: the token in the query is the only credential.
    const TestHttpReply logo =
        TestHttp::send("GET", backend.url(QStringLiteral("/storage/v1") + signedPath));
    EXPECT_EQ(logo.status, 200);
    EXPECT_EQ(logo.header("Content-Type"), "image/png");
    // The first four bytes of the PNG signature. The hex escape ends after 89 because P is no hex
    // digit.
    EXPECT_TRUE(logo.body.startsWith("\x89PNG"));

    // The path without its query, to show that the object is refused without a token and also with
    // a malformed one.
    const QString path = signedPath.left(signedPath.indexOf(u'?'));
    EXPECT_EQ(TestHttp::send("GET", backend.url(QStringLiteral("/storage/v1") + path)).status, 400);
    EXPECT_EQ(TestHttp::send("GET", backend.url(QStringLiteral("/storage/v1") + path +
                                                QStringLiteral("?token=x.y.z")))
                  .status,
              400);
    // Anonymous callers cannot sign.
    EXPECT_EQ(backend
                  .send("POST", QStringLiteral("/storage/v1/object/sign/app/new%20logo.png"),
                        Json::object())
                  .status,
              400);

    const Json thumbnails =
        backend.get(QStringLiteral("/rest/v1/template?select=thumbnail"), token).json();
    ASSERT_EQ(thumbnails.size(), 6u);
    for (const Json &row : thumbnails) {
        // The address comes complete from the row and is fetched without headers, the way an image
        // view would load it.
        const TestHttpReply image =
            TestHttp::send("GET", toQString(row["thumbnail"].get<std::string>()));
        EXPECT_EQ(image.status, 200);
        EXPECT_EQ(image.header("Content-Type"), "image/svg+xml");
        EXPECT_TRUE(image.body.startsWith("<svg"));
    }
}

TEST(QuelvoBackendProcess, GenerateWithoutAKeySaysHowToEnableIt)
{
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QString());
    LocalBackend backend(options);
    const Json session =
        backend.createUser(QStringLiteral("nokey@example.com"), QStringLiteral("password1"));
    const QString token = toQString(session["access_token"].get<std::string>());
    const QString apiUrl = apiUrlOf(backend, token);

    // As the generative client sends it: a content type and the user's token.
    const TestHttpReply reply = TestHttp::send("POST", apiUrl,
                                               {{"Content-Type", "application/json; charset=utf-8"},
                                                {"apikey", backend.anonKey().toLatin1()},
                                                {"Authorization", "Bearer " + token.toLatin1()}},
                                               kGenerateBody);
    // The server starts and serves everything else without a key; only this function answers that
    // it is unavailable, and the message names the variable to set.
    EXPECT_EQ(reply.status, 503);
    EXPECT_NE(reply.json().value("message", std::string()).find("set GEMINI_API_KEY"),
              std::string::npos);

    // Without a user's token, nobody gets through.
    const TestHttpReply keyless =
        TestHttp::send("POST", backend.url(QStringLiteral("/functions/v1/generate")),
                       {{"Content-Type", "application/json"}}, kGenerateBody);
    EXPECT_EQ(keyless.status, 401);
    // A key in the query is no substitute for a user's token: the answer is the same as without
    // one.
    const TestHttpReply wrongKey =
        TestHttp::send("POST", backend.url(QStringLiteral("/functions/v1/generate?key=guess")),
                       {{"Content-Type", "application/json"}}, kGenerateBody);
    EXPECT_EQ(wrongKey.status, 401);
}

TEST(QuelvoBackendProcess, GenerateForwardsTheBodyAndAnswersAsTheApiDid)
{
    // Stands in for the model's API, records each request and answers from a queue.
    RecordingServer upstream;
    const Json answer{
        {"candidates",
         Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", "done"}}})}}}}})},
        {"usageMetadata",
         Json{{"promptTokenCount", 1}, {"candidatesTokenCount", 2}, {"totalTokenCount", 3}}}};
    // Answers are handed out in the order they are queued: the first call gets the result, the
    // second the quota error.
    upstream.enqueue(CannedResponse::json(200, answer));
    upstream.enqueue(CannedResponse::json(
        429, Json{{"error", Json{{"code", 429}, {"message", "Resource exhausted"}}}}));

    const QString geminiKey = QStringLiteral("gemini-test-key-5e1d0c");
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), geminiKey);
    // The base address has a path and a trailing slash on purpose. The target checked below keeps
    // the path and has a single slash after it.
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"),
                               upstream.baseUrl() + QStringLiteral("/proxy/"));
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_MODEL"), QStringLiteral("test-model"));
    LocalBackend backend(options);
    const Json session =
        backend.createUser(QStringLiteral("gen@example.com"), QStringLiteral("password secret"));
    const QString token = toQString(session["access_token"].get<std::string>());
    const QString apiUrl = apiUrlOf(backend, token);

    const TestHttpReply first = TestHttp::send("POST", apiUrl,
                                               {{"Content-Type", "application/json; charset=utf-8"},
                                                {"apikey", backend.anonKey().toLatin1()},
                                                {"Authorization", "Bearer " + token.toLatin1()}},
                                               kGenerateBody);
    EXPECT_EQ(first.status, 200);
    // The upstream answer reaches the client unchanged, usage figures included.
    EXPECT_EQ(first.json(), answer);
    const TestHttpReply second =
        TestHttp::send("POST", backend.url(QStringLiteral("/functions/v1/generate")),
                       {{"Content-Type", "application/json"},
                        {"apikey", backend.anonKey().toLatin1()},
                        {"Authorization", "Bearer " + token.toLatin1()}},
                       kGenerateBody);
    // An upstream error keeps its status and its body, so the client sees the quota error itself
    // and not a general failure of the backend.
    EXPECT_EQ(second.status, 429);
    EXPECT_EQ(second.json()["error"]["message"], "Resource exhausted");

    // Exactly two, so the 429 was not retried behind the client's back. The check also guards the
    // index below.
    ASSERT_EQ(upstream.requests().size(), 2u);
    const RecordedRequest &sent = upstream.requests()[0];
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.target, "/proxy/v1beta/models/test-model:generateContent");
    // The key travels in a header; the target above, compared in full, does not contain it.
    EXPECT_EQ(sent.header("x-goog-api-key").value_or(""), geminiKey.toLatin1());
    EXPECT_EQ(sent.body, kGenerateBody);
    // The user's token is meant for this backend alone and must not be passed on to the API.
    EXPECT_FALSE(sent.header("Authorization").has_value());

    // Nothing secret in the request log: not the keys, tokens or the password.
    const QByteArray log = backend.log();
    // Shows that the log does record these requests. Without this, an empty log would pass the
    // checks below.
    EXPECT_TRUE(log.contains("POST /functions/v1/generate 200"));
    for (const QString &secret : {geminiKey, token, backend.anonKey(),
                                  toQString(session["refresh_token"].get<std::string>()),
                                  QStringLiteral("password secret")}) {
        // Only the first characters go into the test output, enough to tell which value was found
        // without printing it whole.
        SCOPED_TRACE(secret.left(12).toStdString());
        // Every log contains the empty string, so an empty value would fail the next check for the
        // wrong reason.
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(log.contains(secret.toUtf8()));
    }
}

TEST(QuelvoBackendProcess, AnUnreachableApiIsABadGateway)
{
    RecordingServer closed;
    const QString deadUrl = closed.baseUrl();
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("k"));
    // The test counts on nothing listening on this loopback port, so the connection fails without
    // leaving the machine.
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"),
                               QStringLiteral("http://127.0.0.1:1"));
    LocalBackend backend(options);
    const Json session =
        backend.createUser(QStringLiteral("gateway@example.com"), QStringLiteral("password1"));
    const QString token = toQString(session["access_token"].get<std::string>());
    const TestHttpReply reply = TestHttp::send("POST", apiUrlOf(backend, token),
                                               {{"Content-Type", "application/json"},
                                                {"apikey", backend.anonKey().toLatin1()},
                                                {"Authorization", "Bearer " + token.toLatin1()}},
                                               kGenerateBody);
    // 502 tells a client that the function is set up but its API did not answer, as opposed to the
    // 503 for a missing key.
    EXPECT_EQ(reply.status, 502);
    EXPECT_NE(reply.json().value("message", std::string()).find("could not be reached"),
              std::string::npos);
    (void)deadUrl;
}
