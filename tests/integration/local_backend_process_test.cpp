// The program's local backend as a child process, and the announcement through which a running
// program lends it to the command-line front end.

#include "backend/local_backend_announcement.h"
#include "backend/local_backend_keeper.h"
#include "backend/local_backend_process.h"
#include "support/local_backend.h"
#include "support/recording_server.h"
#include "support/task_helpers.h"
#include "support/test_http.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// The config that start() hands back is used for a real request, so this covers more than a
// process coming up: the address and key taken from the start line must belong to the server that
// printed it.
TEST(LocalBackendProcess, StartsTheServerUsesItsStartLineAndStopsIt)
{
    QTemporaryDir data;
    LocalBackendProcess process;
    // The "backend" folder does not exist yet inside the temporary directory. The later check that
    // it exists shows that starting the backend created it.
    const BackendConfig config =
        await(process.start(LocalBackend::programPath(), data.filePath(QStringLiteral("backend"))));
    EXPECT_TRUE(config.baseUrl.startsWith(QStringLiteral("http://127.0.0.1:")))
        << config.baseUrl.toStdString();
    EXPECT_FALSE(config.anonKey.isEmpty());
    // The key goes out both as apikey and as bearer token. A 200 therefore ties the returned
    // address and key to the same running server.
    const TestHttpReply reply =
        TestHttp::send("GET", config.baseUrl + QStringLiteral("/rest/v1/Important?select=name"),
                       {{"apikey", config.anonKey.toLatin1()},
                        {"Authorization", "Bearer " + config.anonKey.toLatin1()}});
    EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data.filePath(QStringLiteral("backend"))));

    const qint64 pid = process.processId();
    // Must hold before the wait below means anything: there is no /proc/0, so a pid of 0 would
    // make that wait succeed at once. The pid is also taken before stop(), while there is still a
    // process to ask about.
    ASSERT_GT(pid, 0);
    process.stop();
    EXPECT_FALSE(process.isRunning());
    // isRunning() tells what the object believes, so the system is asked too. A child that has
    // exited but has not been reaped keeps its /proc entry, so the wait passes only when the
    // process is really gone, within 20 seconds.
    EXPECT_TRUE(QTest::qWaitFor(
        [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000));
}

TEST(LocalBackendProcess, AServerThatDoesNotStartIsAFailureWithItsReason)
{
    QTemporaryDir data;
    // Three different ways to fail: the program cannot be launched, it ends without a word, or it
    // prints something unexpected. /bin/echo prints its arguments and ends with 0, so there the
    // reason has to come from the output and not from an exit code.
    struct Case
    {
        QString program;
        QString message;
    } cases[] = {
        {data.filePath(QStringLiteral("missing-backend")),
         QStringLiteral("Exception: The local backend was not found at ") +
             data.filePath(QStringLiteral("missing-backend"))},
        {QStringLiteral("/bin/false"),
         QStringLiteral("Exception: The local backend did not start: it ended with exit code 1")},
        // Says something, but not the start line.
        {QStringLiteral("/bin/echo"),
         QStringLiteral("Exception: The local backend did not start: unexpected start line")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        LocalBackendProcess process;
        // The whole text is compared, so the path and the exit code in the message are part of
        // what callers may show to the user.
        EXPECT_EQ(failureOf(process.start(c.program, data.path())), c.message);
        EXPECT_FALSE(process.isRunning());
    }
}

// A command keeps the server's log out of its own diagnostics, but not the reason it ended.
TEST(LocalBackendProcess, UnforwardedTheLastWordOfAServerThatEndsJoinsTheFailure)
{
    QTemporaryDir data;
    const QString script = data.filePath(QStringLiteral("backend.sh"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two lines go to stderr before the exit with code 1: an ordinary request log line, then the
    // reason. Having both shows which of them is picked for the failure message.
    file.write("#!/bin/sh\necho 'GET /rest/v1/x 200' >&2\n"
               "echo 'quelvo-backend: database is locked' >&2\nexit 1\n");
    // Closing writes out the buffered text, and Linux can refuse to execute a file that is still
    // open for writing.
    file.close();
    // Without the owner's execute bit the script could not be launched, and the failure would be
    // about launching instead of about exit code 1.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    LocalBackendProcess process;
    // Set before start(), so that it already applies to what the server writes while starting.
    process.setLogForwarded(false);
    // The request line is dropped and the last stderr line is put in brackets after the exit code,
    // giving "exit code 1 (…database is locked)".
    EXPECT_EQ(failureOf(process.start(script, data.filePath(QStringLiteral("backend")))),
              QStringLiteral("Exception: The local backend did not start: it ended with exit "
                             "code 1 (quelvo-backend: database is locked)"));
}

TEST(LocalBackendAnnouncement, OnlyItsOwnerReadsItAndOnlyItsProgramWithdrawsIt)
{
    LocalBackend backend;
    const LocalBackendAnnouncement announcement;
    // With nothing published yet, reading and searching both give an empty result rather than an
    // error.
    EXPECT_FALSE(announcement.read());
    EXPECT_FALSE(await(announcement.findAnswering()));

    announcement.publish(backend.config());
    // The mask holds the group and other bits. A file with mode 0600 gives zero against it, while
    // 0640 would leave ReadGroup set and fail.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(announcement.path()) & others);
    const auto found = await(announcement.findAnswering());
    // Stops here when nothing was found, since the next lines dereference the optional.
    ASSERT_TRUE(found);
    EXPECT_EQ(found->baseUrl, backend.baseUrl());
    EXPECT_EQ(found->anonKey, backend.anonKey());

    // A second program announced its own backend since: the first one's exit leaves it.
    const BackendConfig earlier{QStringLiteral("http://127.0.0.1:1"), QStringLiteral("other")};
    // Withdrawing takes the config of the program that is leaving. This one has another address
    // and key than the published one, so the file has to stay; the next call passes the published
    // config and removes it.
    announcement.withdraw(earlier);
    EXPECT_TRUE(QFileInfo::exists(announcement.path()));
    announcement.withdraw(backend.config());
    EXPECT_FALSE(QFileInfo::exists(announcement.path()));
}

TEST(LocalBackendAnnouncement, ABackendThatDoesNotAnswerIsPassedOver)
{
    LocalBackend backend;
    quint16 closedPort = 0;
    {
        // The server lives only inside this block. Its port number was really in use a moment ago,
        // and once the server is destroyed a connection there should find no listener.
        RecordingServer closed;
        closedPort = closed.port();
    }
    const struct Case
    {
        const char *name;
        BackendConfig config;
    } cases[] = {
        {"a program that ended without withdrawing it",
         {QStringLiteral("http://127.0.0.1:%1").arg(closedPort), backend.anonKey()}},
        {"a key the backend refuses", {backend.baseUrl(), QStringLiteral("not-the-key")}},
    };
    const LocalBackendAnnouncement announcement;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Publishing replaces the previous announcement, so each round searches with its own
        // config alone.
        announcement.publish(c.config);
        EXPECT_FALSE(await(announcement.findAnswering()));
    }
}

// Another account's process that took the port of a backend which ended without withdrawing
// its announcement hears the challenge and nothing else; only the real backend proves itself.
TEST(LocalBackendAnnouncement, OnlyABackendHoldingTheProofKeyIsUsedAndAnImpostorHearsNothingElse)
{
    LocalBackend backend;
    RecordingServer impostor;
    const QString anonKey = QStringLiteral("anon-key-of-the-announcement");
    const QString proofKey = QStringLiteral("proof-key-of-the-announcement");
    // Points at the impostor but carries recognisable keys, so that either of them turning up in a
    // recorded request can be spotted. The third field is left at its default.
    const BackendConfig announced{impostor.baseUrl(), anonKey, {}, proofKey};
    const struct Case
    {
        const char *name;
        std::function<CannedResponse(const RecordedRequest &)> answer;
    } cases[] = {
        {"answers 200 to everything",
         [](const RecordedRequest &) {
             return CannedResponse::json(200, QByteArray("[{\"name\":\"creditsCharged\"}]"));
         }},
        {"a proof under another key",
         [](const RecordedRequest &request) {
             // The impostor uses the right calculation on the nonce it was really sent, but with a
             // guessed key. The proof is well formed, so it is the key that decides.
             const QByteArray proof = LocalBackendAnnouncement::proofOf(
                 QStringLiteral("guessed"), request.queryValue(QStringLiteral("nonce"))->toUtf8());
             return CannedResponse::json(200, Json{{"proof", proof.toStdString()}});
         }},
        {"an empty proof",
         [](const RecordedRequest &) {
             // An empty proof is a separate case because it must count as a wrong answer and not
             // as "nothing to compare".
             return CannedResponse::json(200, Json{{"proof", ""}});
         }},
        {"a redirect to the real backend",
         [&backend](const RecordedRequest &request) {
             CannedResponse moved = CannedResponse::text(302, {});
             // The request target already begins with a slash, so mid(1) drops it after the one
             // added to the base URL. The path and the nonce thus reach the Location header
             // unchanged, as in "/quelvo/v1/proof?nonce=…".
             moved.headers << std::pair<QByteArray, QByteArray>(
                 "Location", (backend.baseUrl() + u'/').toUtf8() + request.target.mid(1));
             return moved;
         }},
    };
    const LocalBackendAnnouncement announcement;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for the count below, which must cover this case's requests only.
        impostor.clearRequests();
        impostor.setHandler(c.answer);
        announcement.publish(announced);
        EXPECT_FALSE(await(announcement.findAnswering()));
        // Exactly one request: after a wrong answer there is no retry and no follow-up that would
        // carry the keys.
        ASSERT_EQ(impostor.requests().size(), 1u);
        const RecordedRequest &challenge = impostor.requests().front();
        EXPECT_EQ(challenge.method, "GET");
        EXPECT_EQ(challenge.path, "/quelvo/v1/proof");
        // A missing nonce becomes an empty string of length 0, so it fails the comparison instead
        // of dereferencing an empty optional.
        EXPECT_EQ(challenge.queryValue(QStringLiteral("nonce")).value_or(QString()).size(), 64);
        EXPECT_FALSE(challenge.header("apikey"));
        EXPECT_FALSE(challenge.header("authorization"));
        // Looks through every header and not just the two named above, because a key sent under
        // another name would be given away just the same.
        for (const auto &[name, value] : challenge.headers) {
            EXPECT_FALSE(value.contains(anonKey.toUtf8()) || value.contains(proofKey.toUtf8()))
                << name.toStdString();
        }
    }
    // Two challenges never repeat a nonce.
    impostor.clearRequests();
    // The impostor's announcement from the last round is still published, so these two searches
    // send it one challenge each.
    await(announcement.findAnswering());
    await(announcement.findAnswering());
    ASSERT_EQ(impostor.requests().size(), 2u);
    EXPECT_NE(impostor.requests()[0].query, impostor.requests()[1].query);

    // The real backend, with its key and without.
    announcement.publish(backend.config());
    EXPECT_TRUE(await(announcement.findAnswering()));
    BackendConfig withoutProof = backend.config();
    // Address and anon key stay right and the same server is running, yet without the proof key it
    // can no longer be verified and is passed over.
    withoutProof.proofKey.clear();
    announcement.publish(withoutProof);
    EXPECT_FALSE(await(announcement.findAnswering()));
}

// The backend ended by itself (here SIGKILL; a crash alike): it is started again on the same
// port and data, announced anew, and the user hears of it once; a backend that keeps ending is
// left down, and the user hears why.
TEST(LocalBackendKeeper, StartsTheBackendAgainOnItsPortAndSaysSoOnce)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "ended here with SIGKILL";
#else
    QTemporaryDir data;
    LocalBackendKeeper keeper(LocalBackend::programPath(),
                              data.filePath(QStringLiteral("backend")));
    keeper.setLogForwarded(false);
    // Both spies are attached before start(). The notice count is later compared with the round
    // number, so the first start itself must not raise a notice.
    QSignalSpy notices(&keeper, &LocalBackendKeeper::notice);
    QSignalSpy settled(&keeper, &LocalBackendKeeper::restartSettled);
    const BackendConfig first = await(keeper.start());
    const LocalBackendAnnouncement announcement;
    // Nothing here calls publish(), so finding the backend shows that the keeper announced it as
    // part of starting.
    ASSERT_TRUE(await(announcement.findAnswering()));

    for (int round = 1; round <= LocalBackendKeeper::maxRestartsInWindow; ++round) {
        SCOPED_TRACE(round);
        // Read before the kill, both to know which process to end and to see afterwards that
        // another one took its place.
        const qint64 before = keeper.processId();
        ::kill(pid_t(before), SIGKILL);
        // restartSettled comes once per restart attempt, so its count reaching the round number is
        // the sign that the keeper has finished and its state can be checked. Its argument tells
        // whether the backend is up again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return settled.size() == round; }, 20000));
        EXPECT_TRUE(settled.last().at(0).toBool());
        EXPECT_NE(keeper.processId(), before);
        EXPECT_EQ(notices.size(), round);
        EXPECT_TRUE(notices.last().at(0).toString().contains(QLatin1String("started again")));
        // The address and key the program holds still work; the announcement proves anew.
        const TestHttpReply reply =
            TestHttp::send("GET", first.baseUrl + QStringLiteral("/rest/v1/Important?select=name"),
                           {{"apikey", first.anonKey.toUtf8()}});
        // The request used the config from the very first start, so it succeeds only if port and
        // key outlive the restart.
        EXPECT_EQ(reply.status, 200);
        const auto found = await(announcement.findAnswering());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->baseUrl, first.baseUrl);
    }
    ::kill(pid_t(keeper.processId()), SIGKILL);
    // One kill beyond the limit: with a limit of 3, this would be the fourth. The signal still
    // comes, now with false, so a listener learns that the keeper gave up instead of waiting on.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return settled.size() == LocalBackendKeeper::maxRestartsInWindow + 1; }, 20000));
    EXPECT_FALSE(settled.last().at(0).toBool());
    EXPECT_FALSE(keeper.isRunning());
    EXPECT_TRUE(notices.last().at(0).toString().contains(QLatin1String("not restarted")));
#endif
}

} // namespace
