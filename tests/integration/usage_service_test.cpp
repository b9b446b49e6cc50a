// UsageService: credits, the project allowance and the global counters, against quelvo-backend
// over HTTP, and against a recording server for data the real one will not hold.

#include "backend/usage_service.h"
#include "support/client_harness.h"
#include "support/console_capture.h"
#include "support/local_backend.h"
#include "support/recording_server.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// Signs a fresh user in against a local backend. The tests change rows directly through the
// backend, call the service, then read the rows back directly, so the service's own answers are
// never the only evidence.
class UsageServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user has to exist before the sign-in below. The id is kept because the helpers look
        // the profile up by it.
        const Json session = backend.createUser("ada@example.com", "secret");
        userId = toQString(session["user"]["id"].get<std::string>());
        await(harness.client()->signInWithPassword("ada@example.com", "secret"));
    }

    // Reads one column with the service key, past the code under test. at() throws when there is
    // no row or no such column, so a missing profile ends the test and is not mistaken for a null
    // value.
    Json profile(const char *column)
    {
        const TestHttpReply reply = backend.get(
            "/rest/v1/profiles?select=" + QString::fromLatin1(column) + "&id=eq." + userId,
            backend.serviceKey());
        return reply.json().at(0).at(column);
    }

    // Gives a JSON null both for a missing row and for a row whose value is null, so is_null()
    // alone does not tell the two apart.
    Json counter(const QString &name)
    {
        const Json rows =
            backend.get("/rest/v1/analytics?select=value&name=eq." + name, backend.serviceKey())
                .json();
        return rows.empty() ? Json() : rows[0]["value"];
    }

    // The order of these members matters: the harness is built from the backend's config and the
    // service from the harness's client. They are destroyed in reverse, so the backend outlives
    // both.
    LocalBackend backend;
    ClientHarness harness{backend.config()};
    UsageService usage{harness.client()};
    QString userId;
};

TEST_F(UsageServiceTest, LastCreditIsSpentOnce)
{
    backend.setProfile(userId, Json{{"credits", 1}});
    EXPECT_EQ(await(usage.creditsLeft()), 1);
    EXPECT_TRUE(await(usage.hasCredits()));
    EXPECT_TRUE(await(usage.deductCredit()));
    EXPECT_EQ(profile("credits"), 0);

    // Only the difference is compared, since the sign-in and the calls above have already added to
    // the total.
    const int before = answeredRequestCount(backend);
    EXPECT_FALSE(await(usage.deductCredit()));
    EXPECT_EQ(answeredRequestCount(backend), before + 1); // the read, no write
    EXPECT_FALSE(await(usage.hasCredits()));
}

// A null balance is a normal state and not an error: it reads as 0, prints nothing, and a refused
// deduction leaves it null instead of storing a 0.
TEST_F(UsageServiceTest, NullCreditsCountAsNone)
{
    backend.setProfile(userId, Json{{"credits", nullptr}});
    ConsoleCapture console;
    EXPECT_EQ(await(usage.creditsLeft()), 0);
    EXPECT_FALSE(await(usage.hasCredits()));
    EXPECT_FALSE(await(usage.deductCredit()));
    EXPECT_TRUE(console.lines().isEmpty());
    EXPECT_TRUE(profile("credits").is_null());
}

TEST_F(UsageServiceTest, SignedOutGivesNeutralValuesWithoutRequests)
{
    await(harness.client()->signOut());
    // Counted after the sign-out, so that a request made for the sign-out itself does not spoil
    // the comparison.
    const int before = answeredRequestCount(backend);
    EXPECT_EQ(await(usage.creditsLeft()), 0);
    EXPECT_FALSE(await(usage.hasCredits()));
    EXPECT_FALSE(await(usage.deductCredit()));
    // The held value of 5 would allow a decrement, so only the missing user can be the reason for
    // the empty result.
    EXPECT_FALSE(await(usage.decrementProjects(5)));
    EXPECT_EQ(await(usage.projectsLeft()), 0);
    EXPECT_EQ(answeredRequestCount(backend), before);
}

// Overlapping deductions all read the same balance; only one write may land on it, so no
// credit is ever given away.
TEST_F(UsageServiceTest, ConcurrentDeductionsSpendEachCreditOnce)
{
    // More credits than attempts, so no deduction can fail for lack of balance; one that returns
    // false has lost the race for the write.
    backend.setProfile(userId, Json{{"credits", 20}});
    constexpr int attempts = 12;
    std::vector<QCoro::Task<bool>> running;
    // A QCoro task starts running when it is created, so all twelve are under way before the first
    // is awaited. Awaiting each one inside this loop would run them one after another and test
    // nothing.
    for (int i = 0; i < attempts; ++i)
        running.push_back(usage.deductCredit());
    int taken = 0;
    for (auto &task : running)
        taken += await(std::move(task)) ? 1 : 0;
    // How many succeed depends on timing, so only the lower bound is fixed. The exact rule is the
    // next one: the balance falls by as many credits as calls returned true, so 3 successes leave
    // 17.
    EXPECT_GE(taken, 1);
    EXPECT_EQ(profile("credits").get<int>(), 20 - taken);
}

TEST_F(UsageServiceTest, ProjectAllowanceFollowsTheHeldValue)
{
    backend.setProfile(userId, Json{{"projects", 5}});

    const int before = answeredRequestCount(backend);
    // A held value of 0 or none at all is answered without asking the server, even though 5 are
    // stored.
    EXPECT_FALSE(await(usage.decrementProjects(0)));
    EXPECT_FALSE(await(usage.decrementProjects(std::nullopt)));
    EXPECT_EQ(answeredRequestCount(backend), before);
    EXPECT_EQ(profile("projects"), 5);

    // The result is the new stored value, wrapped in an optional; an empty optional means that
    // nothing was lowered.
    EXPECT_EQ(await(usage.decrementProjects(5)), 4);
    EXPECT_EQ(profile("projects"), 4);
    EXPECT_EQ(await(usage.projectsLeft()), 4);

    // A stale held value (another window used one meanwhile) still lowers what is stored by one.
    EXPECT_EQ(await(usage.decrementProjects(5)), 3);
    EXPECT_EQ(profile("projects"), 3);
    // So does one below the stored value (the allowance was refilled meanwhile).
    backend.setProfile(userId, Json{{"projects", 10}});
    EXPECT_EQ(await(usage.decrementProjects(3)), 9);
    EXPECT_EQ(profile("projects"), 9);

    // Used up meanwhile: nothing left to lower.
    backend.setProfile(userId, Json{{"projects", 0}});
    // The held 2 looks usable, but the stored 0 decides: the result is empty and the column does
    // not drop to -1.
    EXPECT_FALSE(await(usage.decrementProjects(2)));
    EXPECT_EQ(profile("projects"), 0);
    backend.setProfile(userId, Json{{"projects", nullptr}});
    // As with credits, a null allowance reads as 0.
    EXPECT_EQ(await(usage.projectsLeft()), 0);
}

TEST_F(UsageServiceTest, Counters)
{
    ASSERT_TRUE(counter("projects").is_null()); // not seeded
    ConsoleCapture console;
    // There is no row for this counter yet, so the first call has to create it with 1 and the
    // second to raise it to 2.
    await(usage.incrementAnalytics("projects"));
    EXPECT_EQ(counter("projects"), 1);
    await(usage.incrementAnalytics("projects"));
    EXPECT_EQ(counter("projects"), 2);

    // This row already exists in a fresh backend. Its start value is read and not assumed, so the
    // test holds whatever number is there.
    const Json builds = counter("appBuild");
    ASSERT_TRUE(builds.is_number_integer());
    await(usage.incrementAnalytics("appBuild"));
    EXPECT_EQ(counter("appBuild"), builds.get<int>() + 1);
    EXPECT_TRUE(console.lines().isEmpty()) << console.text().toStdString();
}

TEST_F(UsageServiceTest, ServerGoneGivesNeutralValuesAndConsoleLines)
{
    // Stopped only after the sign-in, so the client still has a user and the calls really try to
    // reach the server. Signed out, they would return early and print nothing.
    backend.stop();
    ConsoleCapture console;
    EXPECT_EQ(await(usage.creditsLeft()), 0);
    EXPECT_FALSE(await(usage.deductCredit()));
    await(usage.incrementAnalytics("appBuild"));
    // Unlike the other calls, this one passes the network error on to its caller. The ADD_FAILURE
    // line is reached only if nothing was thrown.
    try {
        await(usage.decrementProjects(3));
        ADD_FAILURE() << "decrementProjects raises";
    } catch (const NetworkError &error) {
        EXPECT_EQ(error.toString(), "Connection refused");
    }
    // One line for each of the three calls that swallow the error, in call order.
    // decrementProjects adds none, since its caller gets the exception.
    EXPECT_EQ(console.lines(),
              (QStringList{"Error fetching credits: Connection refused",
                           "Error deducting credit: Connection refused",
                           "Error incrementing analytics for appBuild: Connection refused"}));
}

// Data quelvo-backend's typed columns cannot hold, from a recording server.
class UsageServiceOddData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Answers have to be queued before the call that uses them. The recorded sign-in request
        // is then cleared, so that the tests can count their own requests from zero.
        server.enqueue(CannedResponse::signedIn());
        await(harness.client()->signInWithPassword("a@b.c", "x"));
        server.clearRequests();
    }

    RecordingServer server;
    ClientHarness harness{{server.baseUrl(), QStringLiteral("anon")}};
    UsageService usage{harness.client()};
};

TEST_F(UsageServiceOddData, CountersAreNotTouchedWhileSignedOut)
{
    // This answer is for the sign-out request, whose record is cleared again before the counting
    // begins.
    server.enqueue(CannedResponse::text(204, ""));
    await(harness.client()->signOut());
    server.clearRequests();
    ConsoleCapture console;
    await(usage.incrementAnalytics("projects"));
    await(usage.incrementAnalytics("appBuild"));
    // gtest evaluates the streamed text only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(server.requests().empty()) << server.requests().front().target.toStdString();
    EXPECT_TRUE(console.lines().isEmpty()) << console.text().toStdString();
}

// A conditional write that missed is tried again from the value stored now, a few times.
TEST_F(UsageServiceOddData, AMissedProjectsWriteStartsAgainFromTheStoredValue)
{
    // An empty array in reply to a write means that its filter matched no row: the value had
    // changed since it was read.
    const CannedResponse missed = CannedResponse::json(200, QByteArray("[]"));
    // Takes text and not a number so that a case can also store null: "3" gives [{"projects":3}],
    // "null" gives [{"projects":null}].
    auto stored = [](const char *value) {
        return CannedResponse::json(200, QByteArray(R"([{"projects":)") + value + "}]");
    };
    auto landed = [](int value) {
        return CannedResponse::json(200, Json::array({Json{{"projects", value}}}));
    };
    struct Case
    {
        const char *name;
        // Replies in the order the service asks: a write, then after a miss a read of the stored
        // value, then the next write.
        std::vector<CannedResponse> answers;
        std::optional<qint64> result;
        QStringList writes; // the `projects` filter of each write
        QString failure;
    };
    const QString endless = QStringLiteral(
        "Exception: The projects left could not be lowered: the value kept changing (5 attempts)");
    // In "moved on once" the write filtered on 5 misses, the read gives 3, and the write filtered
    // on 3 lands and returns 2. A stored 0 or null, or a missing row, ends the attempts quietly.
    // "keeps moving" uses five writes, each followed by a read, before it raises.
    const std::vector<Case> cases = {
        {"first write lands", {landed(4)}, 4, {"eq.5"}, {}},
        {"moved on once", {missed, stored("3"), landed(2)}, 2, {"eq.5", "eq.3"}, {}},
        {"used up meanwhile", {missed, stored("0")}, std::nullopt, {"eq.5"}, {}},
        {"null meanwhile", {missed, stored("null")}, std::nullopt, {"eq.5"}, {}},
        {"row gone",
         {missed, CannedResponse::json(200, QByteArray("[]"))},
         std::nullopt,
         {"eq.5"},
         {}},
        {"keeps moving",
         {missed, stored("9"), missed, stored("8"), missed, stored("7"), missed, stored("6"),
          missed, stored("5")},
         std::nullopt,
         {"eq.5", "eq.9", "eq.8", "eq.7", "eq.6"},
         endless},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Drops replies a failed case may have left over, which would otherwise answer the first
        // requests of the next one.
        server.clearQueue();
        for (const CannedResponse &answer : c.answers)
            server.enqueue(answer);
        std::optional<qint64> result;
        QString failure;
        try {
            // The held value is 5 in each case, which is why each list of writes begins with
            // "eq.5".
            result = await(usage.decrementProjects(5));
        } catch (const Failure &error) {
            failure = error.toString();
        }
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(result, c.result);
        QStringList writes;
        for (const RecordedRequest &request : server.requests()) {
            // Only the writes are collected. Each must also be limited to the user's own row,
            // since the projects filter alone would match other users with the same number.
            if (request.method == "PATCH") {
                writes.append(request.queryValue("projects").value_or(QString()));
                EXPECT_EQ(request.queryValue("id").value_or(QString()),
                          QStringLiteral("eq.user-1"));
            }
        }
        EXPECT_EQ(writes, c.writes);
        // As many requests as queued replies: the service neither stopped early nor asked once
        // more than expected.
        EXPECT_EQ(server.requests().size(), c.answers.size());
    }
}

TEST_F(UsageServiceOddData, ProjectsCounterStoredAsText)
{
    // Whole numbers stored as text are read, with spaces around them allowed: " 7 " becomes 8.
    // Anything else counts as 0 and is written as 1, including hexadecimal text, null and the
    // fraction 2.5.
    const QList<std::pair<QByteArray, int>> cases = {
        {R"([{"value":"41"}])", 42},  {R"([{"value":" 7 "}])", 8}, {R"([{"value":"forty"}])", 1},
        {R"([{"value":"0x10"}])", 1}, {R"([{"value":null}])", 1},  {R"([{"value":2.5}])", 1},
    };
    for (const auto &[answer, written] : cases) {
        SCOPED_TRACE(answer.toStdString());
        server.clearRequests();
        server.enqueue(CannedResponse::json(200, answer));
        server.enqueue(CannedResponse::text(204, ""));
        await(usage.incrementAnalytics("projects"));
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].method, "PATCH");
        EXPECT_EQ(server.requests()[1].queryValue("name"), "eq.projects");
        // The comparison is by JSON type as well, so the counter has to be written back as the
        // number 42 and not as the text "42".
        EXPECT_EQ(server.requests()[1].jsonBody(), (Json{{"value", written}}));
    }
}

// Here the two counters differ: "projects" gets a new row when it has none and reads numbers from
// text, while "appBuild" reports both situations on the console and writes nothing.
TEST_F(UsageServiceOddData, BuildCounterIsNeverCreated)
{
    struct Case
    {
        CannedResponse answer;
        QString line;
    };
    // The first case is the server's reply when a single row was asked for and none exists. The
    // second holds a number as text, which is refused although it could be converted.
    const QList<Case> cases = {
        {CannedResponse::json(
             406,
             QByteArray(
                 R"({"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"JSON object requested, multiple (or no) rows returned"})")),
         "Error incrementing analytics for appBuild: PostgrestException(message: JSON object "
         "requested, multiple (or no) rows returned, code: PGRST116, details: The result contains "
         "0 rows, hint: null)"},
        {CannedResponse::json(200, QByteArray(R"({"value":"12"})")),
         "Error incrementing analytics for appBuild: Exception: value is not a number: \"12\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        server.clearRequests();
        server.enqueue(c.answer);
        ConsoleCapture console;
        await(usage.incrementAnalytics("appBuild"));
        EXPECT_EQ(console.lines(), QStringList{c.line});
        ASSERT_EQ(server.requests().size(), 1u); // read only, no insert, no update
        EXPECT_EQ(server.requests()[0].method, "GET");
    }

    // Null in an existing row is no error: it counts as 0, so the second request writes 1.
    server.clearRequests();
    server.enqueue(CannedResponse::json(200, QByteArray(R"({"value":null})")));
    server.enqueue(CannedResponse::text(204, ""));
    await(usage.incrementAnalytics("appBuild"));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].jsonBody(), (Json{{"value", 1}}));
}

TEST_F(UsageServiceOddData, CreditsThatAreNotAnIntegerCountAsNone)
{
    // Text is not converted for credits, although "5" would be a valid number. The balance reads
    // as 0 and the console line quotes the value it found.
    server.enqueue(CannedResponse::json(200, QByteArray(R"({"credits":"5"})")));
    ConsoleCapture console;
    EXPECT_EQ(await(usage.creditsLeft()), 0);
    EXPECT_EQ(console.lines(),
              QStringList{"Error fetching credits: Exception: credits is not an integer: \"5\""});

    // A deduction whose conditional write matched no row took nothing.
    server.clearRequests();
    // The read gives 5, then the empty array says the write found no row with 5 any more. Two
    // requests in total means no second try, unlike the projects allowance.
    server.enqueue(CannedResponse::json(200, QByteArray(R"({"credits":5})")));
    server.enqueue(CannedResponse::json(200, QByteArray("[]")));
    EXPECT_FALSE(await(usage.deductCredit()));
    ASSERT_EQ(server.requests().size(), 2u);
    // The credits filter holds the value just read and the body one less, so the write only lands
    // while the balance is still 5. Without that filter, overlapping deductions could spend the
    // same credit twice.
    EXPECT_EQ(server.requests()[1].queryItems(),
              (QList<std::pair<QString, QString>>{
                  {"id", "eq.user-1"}, {"credits", "eq.5"}, {"select", "*"}}));
    EXPECT_EQ(server.requests()[1].jsonBody(), (Json{{"credits", 4}}));
}

} // namespace
