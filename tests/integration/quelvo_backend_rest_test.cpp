// The local backend's REST interface over real HTTP: the request and answer forms a client of
// the real service relies on, and the access rules (which the Supabase migration mirrors).
#include "support/local_backend.h"

#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Escapes everything but unreserved characters from the UTF-8 form, so "A & B" becomes
// "A%20%26%20B" and "é" becomes "%C3%A9". The result is plain ASCII, which is why the Latin-1
// conversion loses nothing.
QString encoded(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Asks for one bare object instead of an array. The reply is then 406 unless exactly one row
// matches, so a caller must check the status before reading columns.
const TestHttpHeaders kSingle{{"Accept", "application/vnd.pgrst.object+json"},
                              {"Accept-Profile", "public"}};
// Without a Prefer header a successful write has an empty body: 204 for PATCH, 201 for POST.
const TestHttpHeaders kWrite{{"Content-Profile", "public"}};
// Makes a write answer 200 with an array of the rows it changed. An empty array means that the
// filter matched nothing the caller may change.
const TestHttpHeaders kReturnRows{{"Content-Profile", "public"},
                                  {"Prefer", "return=representation"}};

// Builds the whole error body, so comparing with it also catches a missing or additional key. It
// fits only errors whose details and hint are null; the tests write out the others by hand.
Json restError(const char *code, const std::string &message)
{
    return Json{{"code", code}, {"details", nullptr}, {"hint", nullptr}, {"message", message}};
}

// GoogleTest constructs a new fixture for each test, so each one gets its own backend and its own
// two users. The tests count on the starting values, 20 credits and 7 projects, and may change
// rows freely.
class QuelvoBackendRest : public ::testing::Test
{
protected:
    // Static because it runs in the initializer of the backend member, before the fixture is fully
    // constructed.
    static LocalBackend::Options options()
    {
        LocalBackend::Options options;
        // The 7 comes back as the projects value of new profiles, both in the first select test
        // and in the sign-up test, where the client does not send that column. Change these
        // together.
        options.environment.insert(QStringLiteral("QUELVO_DEFAULT_PROJECTS"), QStringLiteral("7"));
        return options;
    }

    void SetUp() override
    {
        alice = backend.createUser(QStringLiteral("alice@example.com"), QStringLiteral("password1"),
                                   QStringLiteral("Alice"));
        bob = backend.createUser(QStringLiteral("bob@example.com"), QStringLiteral("password1"),
                                 QStringLiteral("Bob"));
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body. It also keeps
        // the lines below from extracting strings out of a reply that is not an object, which
        // would throw.
        ASSERT_TRUE(alice.is_object() && bob.is_object());
        aliceToken = toQString(alice["access_token"].get<std::string>());
        aliceId = toQString(alice["user"]["id"].get<std::string>());
        bobToken = toQString(bob["access_token"].get<std::string>());
        bobId = toQString(bob["user"]["id"].get<std::string>());
    }

    // The id is encoded here but extra is appended as it is, so it must start with "&" and already
    // be percent-encoded.
    QString profilePath(const QString &id, const QString &extra = {}) const
    {
        return QStringLiteral("/rest/v1/profiles?id=eq.") + encoded(id) + extra;
    }

    // A profile row as the service key sees it.
    Json profileOf(const QString &id) const
    {
        // Reading with the service key shows the stored row whichever user it belongs to. Tests
        // use it to prove that a refused write left the data alone, even where the signed-in user
        // could not see the row.
        return backend
            .get(profilePath(id, QStringLiteral("&select=*")), backend.serviceKey(), kSingle)
            .json();
    }

    LocalBackend backend{options()};
    Json alice, bob;
    QString aliceToken, aliceId, bobToken, bobId;
};

} // namespace

TEST_F(QuelvoBackendRest, SelectFormsAnswerAsTheRestInterfaceDoes)
{
    // Single object for the home screen's column list.
    const TestHttpReply single =
        backend.get(profilePath(aliceId, QStringLiteral("&select=full_name,projects,credits")),
                    aliceToken, kSingle);
    ASSERT_EQ(single.status, 200) << single.body.toStdString();
    EXPECT_TRUE(single.header("Content-Type").startsWith("application/vnd.pgrst.object+json"));
    // Compares the raw bytes, not parsed JSON, so column order, number formatting and the absence
    // of whitespace are all part of the check.
    EXPECT_EQ(single.body, R"({"full_name":"Alice","projects":7,"credits":20})");

    // A list keeps the requested column order; quoted names work.
    const TestHttpReply list =
        backend.get(QStringLiteral("/rest/v1/template?select=%22name%22,features"), aliceToken);
    ASSERT_EQ(list.status, 200);
    // Fatal, because the next checks index the first row.
    ASSERT_EQ(list.json().size(), 6u);
    // "name" is requested first although "features" sorts before it, so this tells requested order
    // from alphabetical order. The %22 in the path is the double quote around the column name.
    EXPECT_EQ(list.json()[0].begin().key(), "name");
    EXPECT_EQ(list.json()[0].size(), 2u);

    // Six rows or none for a single object: 406 with the row count.
    const TestHttpReply many =
        backend.get(QStringLiteral("/rest/v1/template?select=name"), aliceToken, kSingle);
    EXPECT_EQ(many.status, 406);
    EXPECT_EQ(many.json(),
              (Json{{"code", "PGRST116"},
                    {"details", "The result contains 6 rows"},
                    {"hint", nullptr},
                    {"message", "JSON object requested, multiple (or no) rows returned"}}));
    const TestHttpReply none = backend.get(
        QStringLiteral("/rest/v1/Important?select=value&name=eq.nothing"), aliceToken, kSingle);
    // No row and too many rows share the status; a client can tell them apart only by the details
    // text.
    EXPECT_EQ(none.status, 406);
    EXPECT_EQ(none.json()["details"], "The result contains 0 rows");

    // The configuration rows, read as the program reads them.
    for (const char *name : {"apiKey", "apiUrl", "version", "video"}) {
        SCOPED_TRACE(name);
        const TestHttpReply row = backend.get(
            QStringLiteral("/rest/v1/Important?select=value&name=eq.") + QLatin1String(name),
            aliceToken, kSingle);
        ASSERT_EQ(row.status, 200);
        // Values are expected as JSON strings, the version included, so a reader needs no separate
        // case per row.
        EXPECT_TRUE(row.json()["value"].is_string());
    }
    const Json version = backend
                             .get(QStringLiteral("/rest/v1/Important?select=value&name=eq.version"),
                                  aliceToken, kSingle)
                             .json();
    EXPECT_EQ(version["value"], "0.0.1");
    const std::string apiUrl =
        backend
            .get(QStringLiteral("/rest/v1/Important?select=value&name=eq.apiUrl"), aliceToken,
                 kSingle)
            .json()["value"];
    // The configured address points back at this same backend instance, so a program that reads it
    // sends its generate calls to the test server.
    EXPECT_EQ(apiUrl, (backend.baseUrl() + QStringLiteral("/functions/v1/generate")).toStdString());
}

TEST_F(QuelvoBackendRest, FilterValuesArePercentDecoded)
{
    // Holds characters that mean something in a URL: "&" and "=" divide parameters, "#" starts the
    // fragment, "+" can be read as a space, and "é" takes two bytes in UTF-8. The name goes into
    // the PATCH body unescaped, since JSON needs no URL encoding.
    const QString awkward = QStringLiteral("A & B, #1 +x=é");
    ASSERT_EQ(backend
                  .send("PATCH", profilePath(aliceId), Json{{"full_name", awkward.toStdString()}},
                        aliceToken, kWrite)
                  .status,
              204);
    // Filters on the name alone, without an id, so a match proves that the server decoded the
    // value back to exactly what was stored.
    const TestHttpReply found = backend.get(
        QStringLiteral("/rest/v1/profiles?select=full_name&full_name=eq.") + encoded(awkward),
        aliceToken);
    ASSERT_EQ(found.status, 200) << found.body.toStdString();
    EXPECT_EQ(found.json(), (Json::array({Json{{"full_name", awkward.toStdString()}}})));

    // Sent unencoded, the "&" would start another parameter: a filter on a column " B".
    const TestHttpReply split = backend.get(
        QStringLiteral("/rest/v1/profiles?select=full_name&full_name=eq.A%20&%20B"), aliceToken);
    // The query splits into full_name=eq.A%20 and a parameter named " B". An unknown parameter
    // must be an error; if it were ignored, the filter would silently search for another name.
    EXPECT_EQ(split.status, 400);
}

TEST_F(QuelvoBackendRest, WritesAnswerWithNoBodyOrTheChangedRows)
{
    // Lowers credits from 20 to 19, the old value that the conditional write below filters on.
    const TestHttpReply minimal =
        backend.send("PATCH", profilePath(aliceId), Json{{"credits", 19}}, aliceToken, kWrite);
    EXPECT_EQ(minimal.status, 204);
    EXPECT_TRUE(minimal.body.isEmpty());

    // The conditional deduction the client sends: old value as an extra filter, rows returned.
    const QString conditional = profilePath(aliceId, QStringLiteral("&credits=eq.19&select=*"));
    // The filter credits=eq.19 makes this a compare-and-set: 19 becomes 18 only if nobody changed
    // the value since it was read.
    const TestHttpReply changed =
        backend.send("PATCH", conditional, Json{{"credits", 18}}, aliceToken, kReturnRows);
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    ASSERT_EQ(changed.json().size(), 1u);
    EXPECT_EQ(changed.json()[0]["credits"], 18);
    EXPECT_EQ(changed.json()[0]["id"], aliceId.toStdString());
    // The same write again finds no row with the old value: nothing changes.
    const TestHttpReply stale =
        backend.send("PATCH", conditional, Json{{"credits", 18}}, aliceToken, kReturnRows);
    // A lost race still answers 200. The client has to look at the returned rows, not at the
    // status, to know whether its deduction took effect.
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(stale.json(), Json::array());
    EXPECT_EQ(profileOf(aliceId)["credits"], 18);

    const TestHttpReply insert =
        backend.send("POST", QStringLiteral("/rest/v1/analytics"),
                     Json{{"name", "projects"}, {"value", 1}}, aliceToken, kWrite);
    EXPECT_EQ(insert.status, 201);
    EXPECT_TRUE(insert.body.isEmpty());
}

TEST_F(QuelvoBackendRest, AUserSeesAndChangesOnlyTheOwnProfile)
{
    // No filter is given and Bob's row exists too, so the single result comes from the access rule
    // and not from the query.
    EXPECT_EQ(backend.get(QStringLiteral("/rest/v1/profiles?select=id"), aliceToken).json(),
              (Json::array({Json{{"id", aliceId.toStdString()}}})));
    EXPECT_EQ(backend.get(profilePath(bobId, QStringLiteral("&select=credits")), aliceToken).json(),
              Json::array());
    // A row hidden by the access rule looks just like a missing one: an empty list, or 406 when a
    // single object is requested. Neither form reveals that Bob's profile exists.
    EXPECT_EQ(
        backend.get(profilePath(bobId, QStringLiteral("&select=credits")), aliceToken, kSingle)
            .status,
        406);
    // Without a token the request is anonymous and gets an empty list, not an error.
    EXPECT_EQ(backend.get(QStringLiteral("/rest/v1/profiles?select=id")).json(), Json::array());

    const TestHttpReply other =
        backend.send("PATCH", profilePath(bobId, QStringLiteral("&select=*")), Json{{"credits", 0}},
                     aliceToken, kReturnRows);
    // Writing to another user's row is no permission error either: the row is invisible to the
    // filter, so the update matches nothing and succeeds with no rows.
    EXPECT_EQ(other.status, 200);
    EXPECT_EQ(other.json(), Json::array());
    EXPECT_EQ(profileOf(bobId)["credits"], 20);
}

TEST_F(QuelvoBackendRest, CreditsAndProjectsCanOnlyBeLowered)
{
    // Starts well below the initial 20 and 7, so that raising credits to 6 shows the limit is the
    // current value and not the starting one.
    backend.setProfile(aliceId, Json{{"credits", 5}, {"projects", 3}});
    struct Case
    {
        const char *name;
        Json change;
        int status;
        Json error; // null: accepted
    };
    // The cases share one row and run in order, so a refused one must leave 5 and 3 in place. In
    // "raise one, lower the other", credits 5 to 1 would be fine but projects 3 to 9 is not, and
    // the whole write must fail: had credits stayed at 1, "lower both" with 4 would be a raise. A
    // value of -1 passes the lowering rule and is stopped by the check constraint, hence 400
    // instead of 403. "same value" relies on the 4 written just before it.
    const Case cases[] = {
        {"raise credits", Json{{"credits", 6}}, 403,
         restError("42501", "credits can only be lowered")},
        {"credits to null", Json{{"credits", nullptr}}, 403,
         restError("42501", "credits can only be lowered")},
        {"raise projects", Json{{"projects", 4}}, 403,
         restError("42501", "projects can only be lowered")},
        {"raise one, lower the other", Json{{"credits", 1}, {"projects", 9}}, 403,
         restError("42501", "projects can only be lowered")},
        {"below zero", Json{{"credits", -1}}, 400,
         restError("23514", "new row for relation \"profiles\" violates check constraint "
                            "\"profiles_credits_check\"")},
        {"plan", Json{{"plan", "Pro"}}, 403,
         restError("42501", "permission denied for table profiles")},
        {"id", Json{{"id", bobId.toStdString()}}, 403,
         restError("42501", "permission denied for table profiles")},
        {"credits as text", Json{{"credits", "many"}}, 400,
         restError("22P02", "invalid input syntax for type integer: \"many\"")},
        {"unknown column", Json{{"gold", 1}}, 400,
         restError("PGRST204",
                   "Could not find the 'gold' column of 'profiles' in the schema cache")},
        {"lower both", Json{{"credits", 4}, {"projects", 2}}, 204, Json()},
        {"same value", Json{{"credits", 4}}, 204, Json()},
        {"full name", Json{{"full_name", "Alice B."}}, 204, Json()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply =
            backend.send("PATCH", profilePath(aliceId), c.change, aliceToken, kWrite);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        // Accepted writes answer 204 with no body, so there is nothing to compare.
        if (!c.error.is_null()) {
            EXPECT_EQ(reply.json(), c.error);
        }
    }
    const Json row = profileOf(aliceId);
    EXPECT_EQ(row["credits"], 4);
    EXPECT_EQ(row["projects"], 2);
    EXPECT_EQ(row["plan"], "Free");
    EXPECT_EQ(row["full_name"], "Alice B.");
}

TEST_F(QuelvoBackendRest, TheSignUpInsertIsAcceptedOnlyAsTheProgramMakesIt)
{
    // Creates the account and session but no profile row; the insert under test has to make that.
    const Json carol =
        backend.signUp(QStringLiteral("carol@example.com"), QStringLiteral("password1"));
    const std::string carolId = carol["user"]["id"];
    const QString carolToken = toQString(carol["access_token"].get<std::string>());
    // The accepted form leaves out projects, which the server fills in. Credits and plan must
    // equal the values a new profile is meant to have, since the cases below change them one at a
    // time and are refused.
    const Json good{{"id", carolId},
                    {"full_name", "Carol"},
                    {"plan", "Free"},
                    {"credits", 20},
                    {"user_id", "Carol_" + carolId.substr(0, 10)},
                    {"country", "Chile"},
                    {"phone_number", "+56123"}};
    // Copies the accepted row and sets one column, adding it if absent as with projects, so a
    // refusal can be traced to that column alone.
    auto with = [&](const char *column, const Json &value) {
        Json row = good;
        row[column] = value;
        return row;
    };
    const Json forged =
        restError("42501", "new row violates row-level security policy for table \"profiles\"");
    struct Case
    {
        const char *name;
        Json row;
        int status;
        Json error;
    };
    // Order matters: the forged rows go first, while Carol has no profile. If one were accepted,
    // the good row would meet a duplicate and answer 409 instead of 201.
    const Case cases[] = {
        {"more credits", with("credits", 100), 403, forged},
        {"another plan", with("plan", "Pro"), 403, forged},
        {"more projects", with("projects", 50), 403, forged},
        {"someone else's id", with("id", bobId.toStdString()), 403, forged},
        {"as made at sign-up", good, 201, Json()},
        {"a second time", good, 409, Json()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply =
            backend.send("POST", QStringLiteral("/rest/v1/profiles"), c.row, carolToken, kWrite);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        if (!c.error.is_null()) {
            EXPECT_EQ(reply.json(), c.error);
        }
    }
    const Json row = profileOf(toQString(carolId));
    EXPECT_EQ(row["credits"], 20);
    // Not part of the request, so this 7 is the server's own default from the fixture's options.
    EXPECT_EQ(row["projects"], 7);
    EXPECT_EQ(row["country"], "Chile");
}

TEST(QuelvoBackendRestAnonymous, TheSignUpInsertWithoutASessionNeedsABrandNewUserWithoutProfile)
{
    LocalBackend::Options options;
    // With this argument sign-up returns the user itself and no session, which is why the id is
    // read from the top level below and not from "user".
    options.arguments << QStringLiteral("--confirm-email");
    // Seconds after sign-up during which an insert without a session is accepted. Keep it shorter
    // than the wait below.
    options.environment.insert(QStringLiteral("QUELVO_SIGNUP_PROFILE_WINDOW"), QStringLiteral("2"));
    LocalBackend backend(options);
    auto profile = [](const std::string &id, int credits) {
        return Json{{"id", id},
                    {"full_name", "Dee"},
                    {"plan", "Free"},
                    {"credits", credits},
                    {"user_id", "Dee_null"},
                    {"country", "Chad"},
                    {"phone_number", "+235"}};
    };
    const std::string old =
        backend.signUp(QStringLiteral("old@example.com"), QStringLiteral("password1"))["id"];
    // Lets the first user age past the 2-second window while Qt events are still processed. The
    // second user must sign up after this wait, and the accepted insert has to arrive within the
    // window.
    QTest::qWait(3100);
    const std::string fresh2 =
        backend.signUp(QStringLiteral("fresh2@example.com"), QStringLiteral("password1"))["id"];

    const Json forged =
        restError("42501", "new row violates row-level security policy for table \"profiles\"");
    struct Case
    {
        const char *name;
        Json row;
        int status;
    };
    // The order again carries state: the row with 21 credits must leave nothing behind, so that
    // the one with 20 can be inserted. Repeating it gives 401, not the 409 a signed-in user gets,
    // because an existing profile already fails the access rule.
    const Case cases[] = {
        {"new user, more credits", profile(fresh2, 21), 401},
        {"new user", profile(fresh2, 20), 201},
        {"new user again", profile(fresh2, 20), 401},
        {"user of minutes ago", profile(old, 20), 401},
        {"no such user", profile("00000000-0000-4000-8000-000000000000", 20), 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply =
            backend.send("POST", QStringLiteral("/rest/v1/profiles"), c.row, {}, kWrite);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        // The refusals share one body, so an anonymous caller cannot learn whether an id is
        // unknown, too old or already has a profile.
        if (c.status == 401) {
            EXPECT_EQ(reply.json(), forged);
        }
    }
}

TEST_F(QuelvoBackendRest, CatalogueAndConfigurationAreReadOnly)
{
    struct Case
    {
        QByteArray method;
        QString path;
        Json body;
    };
    // The last entry shows that users cannot delete even their own profile, although they may read
    // it and update parts of it.
    const Case writes[] = {
        {"POST", QStringLiteral("/rest/v1/template"), Json{{"name", "Mine"}, {"code", "x"}}},
        {"PATCH", QStringLiteral("/rest/v1/template?name=eq.Recipe%20Box"), Json{{"code", "x"}}},
        {"DELETE", QStringLiteral("/rest/v1/template?name=eq.Recipe%20Box"), Json()},
        {"POST", QStringLiteral("/rest/v1/Important"), Json{{"name", "apiUrl2"}, {"value", "x"}}},
        {"PATCH", QStringLiteral("/rest/v1/Important?name=eq.apiUrl"),
         Json{{"value", "http://evil"}}},
        {"DELETE", QStringLiteral("/rest/v1/Important?name=eq.version"), Json()},
        {"DELETE", QStringLiteral("/rest/v1/profiles?id=eq.") + aliceId, Json()},
    };
    for (const Case &write : writes) {
        for (const bool signedIn : {true, false}) {
            SCOPED_TRACE((write.method + ' ' + write.path.toUtf8()).toStdString() +
                         (signedIn ? " signed in" : " anonymous"));
            const TestHttpReply reply = backend.send(write.method, write.path, write.body,
                                                     signedIn ? aliceToken : QString(), kWrite);
            // The error code is the same for both callers; only the status differs, 403 with a
            // session and 401 without.
            EXPECT_EQ(reply.status, signedIn ? 403 : 401) << reply.body.toStdString();
            EXPECT_EQ(reply.json()["code"], "42501");
        }
    }
    // Counting after the loop confirms that the refused inserts and deletes really left the tables
    // at their full size.
    EXPECT_EQ(
        backend.get(QStringLiteral("/rest/v1/template?select=name"), aliceToken).json().size(), 6u);
    EXPECT_EQ(
        backend.get(QStringLiteral("/rest/v1/Important?select=name"), aliceToken).json().size(),
        5u);
    // The configuration is for signed-in users only.
    EXPECT_EQ(backend.get(QStringLiteral("/rest/v1/Important?select=name")).json(), Json::array());
    // The catalogue is readable without a session, unlike the configuration, which appears empty.
    EXPECT_EQ(backend.get(QStringLiteral("/rest/v1/template?select=name")).json().size(), 6u);
}

TEST_F(QuelvoBackendRest, AnalyticsCountersOnlyGoUp)
{
    const QString projects = QStringLiteral("/rest/v1/analytics?name=eq.projects");
    const QString appBuild = QStringLiteral("/rest/v1/analytics?name=eq.appBuild");
    struct Case
    {
        const char *name;
        QByteArray method;
        QString path;
        Json body;
        QString token;
        int status;
    };
    // The counters are shared by both users and change from case to case. "projects" is created at
    // 1, so Bob's insert is a duplicate (409); he raises it to 2, and Alice to 3 with the number
    // sent as text. From 3, both 5 and 2 are refused, as a step must be exactly one up. Reordering
    // the cases changes the expected statuses.
    const Case cases[] = {
        {"appBuild exists", "GET", appBuild + QStringLiteral("&select=value"), Json(), aliceToken,
         200},
        {"another counter", "POST", QStringLiteral("/rest/v1/analytics"),
         Json{{"name", "free"}, {"value", 1}}, aliceToken, 403},
        {"projects at 5", "POST", QStringLiteral("/rest/v1/analytics"),
         Json{{"name", "projects"}, {"value", 5}}, aliceToken, 403},
        {"projects anonymously", "POST", QStringLiteral("/rest/v1/analytics"),
         Json{{"name", "projects"}, {"value", 1}}, QString(), 401},
        {"projects", "POST", QStringLiteral("/rest/v1/analytics"),
         Json{{"name", "projects"}, {"value", 1}}, aliceToken, 201},
        {"projects again", "POST", QStringLiteral("/rest/v1/analytics"),
         Json{{"name", "projects"}, {"value", 1}}, bobToken, 409},
        {"up by one", "PATCH", projects, Json{{"value", 2}}, bobToken, 204},
        {"up by one as text", "PATCH", projects, Json{{"value", "3"}}, aliceToken, 204},
        {"up by two", "PATCH", projects, Json{{"value", 5}}, aliceToken, 403},
        {"down", "PATCH", projects, Json{{"value", 2}}, aliceToken, 403},
        {"rename", "PATCH", projects, Json{{"name", "other"}}, aliceToken, 403},
        {"appBuild up", "PATCH", appBuild, Json{{"value", 1}}, aliceToken, 204},
        {"appBuild anonymously", "PATCH", appBuild, Json{{"value", 2}}, QString(), 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reads go through get() without the write headers; the other methods need the body and
        // the Content-Profile header.
        const TestHttpReply reply = c.method == "GET"
                                        ? backend.get(c.path, c.token)
                                        : backend.send(c.method, c.path, c.body, c.token, kWrite);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
    }
    // The text "3" was stored as the number 3, and the refused steps left no trace: appBuild stays
    // at 1 after the anonymous attempt to set 2.
    EXPECT_EQ(
        backend.get(QStringLiteral("/rest/v1/analytics?select=name,value"), aliceToken).json(),
        (Json::array(
            {Json{{"name", "appBuild"}, {"value", 1}}, Json{{"name", "projects"}, {"value", 3}}})));
}

TEST_F(QuelvoBackendRest, BadRequestsGetTheRestInterfaceErrors)
{
    struct Case
    {
        const char *name;
        QString path;
        TestHttpHeaders headers;
        int status;
        Json error;
    };
    // An unknown column in a select or filter gives 42703, whereas one in a write body gives
    // PGRST204, as the lowering test expects. The inner quotes around "failed to parse filter"
    // belong to the message. The schema error carries a hint, so restError cannot build it.
    const Case cases[] = {
        {"unknown column",
         QStringLiteral("/rest/v1/profiles?select=full_name,gold"),
         {},
         400,
         restError("42703", "column profiles.gold does not exist")},
        {"unknown filter column",
         QStringLiteral("/rest/v1/template?select=name&gold=eq.1"),
         {},
         400,
         restError("42703", "column template.gold does not exist")},
        {"unknown table",
         QStringLiteral("/rest/v1/secrets?select=*"),
         {},
         404,
         restError("PGRST205", "Could not find the table 'public.secrets' in the schema cache")},
        {"integer filter",
         QStringLiteral("/rest/v1/profiles?select=id&credits=eq.lots"),
         {},
         400,
         restError("22P02", "invalid input syntax for type integer: \"lots\"")},
        {"unknown operator",
         QStringLiteral("/rest/v1/profiles?select=id&credits=about.5"),
         {},
         400,
         restError("PGRST100", "\"failed to parse filter (about.5)\"")},
        {"other schema",
         QStringLiteral("/rest/v1/profiles?select=id"),
         {{"Accept-Profile", "auth"}},
         406,
         Json{{"code", "PGRST106"},
              {"details", nullptr},
              {"hint", "Only the following schemas are exposed: public"},
              {"message", "The schema must be one of the following: public"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TestHttpReply reply = backend.get(c.path, aliceToken, c.headers);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        EXPECT_EQ(reply.json(), c.error);
    }
    // Sent through TestHttp directly, because backend.send takes a Json value and could not carry
    // malformed text. The key, token and content type must therefore be set by hand.
    const TestHttpReply notJson =
        TestHttp::send("POST", backend.url(QStringLiteral("/rest/v1/analytics")),
                       {{"apikey", backend.anonKey().toLatin1()},
                        {"Authorization", "Bearer " + aliceToken.toLatin1()},
                        {"Content-Type", "application/json"}},
                       "{not json");
    EXPECT_EQ(notJson.status, 400);
    EXPECT_EQ(notJson.json(), restError("PGRST102", "Empty or invalid json"));
    // Anonymous callers may read this table, so the 401 can only be due to the absent apikey
    // header, not to the access rules.
    const TestHttpReply noKey =
        TestHttp::send("GET", backend.url(QStringLiteral("/rest/v1/template?select=name")));
    EXPECT_EQ(noKey.status, 401);
    EXPECT_EQ(noKey.json()["message"], "No API key found in request");
}
