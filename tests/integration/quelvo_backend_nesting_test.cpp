// Deeply nested JSON against the local backend over HTTP: refused with 400 before it is built, on
// every route that reads a JSON body, and the server lives on.
#include "support/fake_chat_completions_endpoint.h"
#include "support/local_backend.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// `depth` levels of arrays.
QByteArray arrays(int depth)
{
    // arrays(3) gives [[[]]]: the innermost array is empty and counts as a level.
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

// Whose token goes into the Authorization header. The apikey header carries the anonymous key in
// both cases.
enum class Caller { Anonymous, SignedIn };

struct NestingCase
{
    const char *name;
    QByteArray method;
    QString path; // "{id}" stands for the signed-in user's id
    Caller caller;
    // A body of `depth` levels in all.
    std::function<QByteArray(int depth)> body;
    // The answer to a body nested 127 deep; 0 where the route takes no such body at all.
    int statusAt127;
};

// Each body subtracts the objects it wraps around the arrays, so that depth is the total: one for
// the profile update, two for the sign-up, whose arrays sit inside "data". The anonymous insert is
// refused with 400 at any depth, so its status alone proves nothing and the message is checked
// too. The order matters, as the test picks the sign-up by index.
const NestingCase kCases[] = {
    {"rest update of the own profile", "PATCH", QStringLiteral("/rest/v1/profiles?id=eq.{id}"),
     Caller::SignedIn,
     [](int depth) { return QByteArray(R"({"full_name":)") + arrays(depth - 1) + '}'; }, 204},
    {"rest insert with the anonymous key", "POST", QStringLiteral("/rest/v1/profiles"),
     Caller::Anonymous, arrays, 400},
    {"auth sign-up metadata", "POST", QStringLiteral("/auth/v1/signup"), Caller::Anonymous,
     [](int depth) {
         return QByteArray(R"({"email":"deep@example.com","password":"password1","data":{"x":)") +
                arrays(depth - 2) + "}}";
     },
     200},
    {"auth sign-in", "POST", QStringLiteral("/auth/v1/token?grant_type=password"),
     Caller::Anonymous,
     [](int depth) {
         return QByteArray(R"({"email":"alice@example.com","password":"password1","x":)") +
                arrays(depth - 1) + '}';
     },
     200},
    {"storage signing", "POST", QStringLiteral("/storage/v1/object/sign/app/new%20logo.png"),
     Caller::SignedIn,
     [](int depth) { return QByteArray(R"({"expiresIn":60,"x":)") + arrays(depth - 1) + '}'; },
     200},
    {"generate function", "POST", QStringLiteral("/functions/v1/generate"), Caller::SignedIn,
     [](int depth) {
         // "contents" is itself five levels deep, but "x" lies beside it and decides the depth for
         // the large values used here.
         return QByteArray(R"({"contents":[{"parts":[{"text":"hi"}]}],"x":)") + arrays(depth - 1) +
                '}';
     },
     0},
};

class QuelvoBackendNesting : public ::testing::Test
{
protected:
    // Points the generate function at a fake model, which records whatever reaches it. It is
    // static because it runs while the fixture's members are still being initialised.
    static LocalBackend::Options options(const FakeChatCompletionsEndpoint &model)
    {
        LocalBackend::Options options;
        options.environment.insert(QStringLiteral("QUELVO_MODEL_PROVIDER"),
                                   QStringLiteral("openai"));
        options.environment.insert(QStringLiteral("QUELVO_OPENAI_BASE_URL"), model.baseUrl());
        options.environment.insert(QStringLiteral("QUELVO_OPENAI_MODEL"), QStringLiteral("m"));
        return options;
    }

    void SetUp() override
    {
        alice =
            backend.createUser(QStringLiteral("alice@example.com"), QStringLiteral("password1"));
        ASSERT_TRUE(alice.is_object());
        aliceToken = toQString(alice["access_token"].get<std::string>());
        aliceId = toQString(alice["user"]["id"].get<std::string>());
    }

    // Sends the bytes as they are, since the body must reach the server with exactly the nesting
    // the case built.
    TestHttpReply send(const NestingCase &entry, const QByteArray &body) const
    {
        const QString bearer = entry.caller == Caller::SignedIn ? aliceToken : backend.anonKey();
        const TestHttpHeaders headers{{"apikey", backend.anonKey().toUtf8()},
                                      {"Authorization", "Bearer " + bearer.toUtf8()},
                                      {"Content-Type", "application/json"}};
        QString path = entry.path;
        path.replace(QStringLiteral("{id}"), aliceId);
        return TestHttp::send(entry.method, backend.url(path), headers, body);
    }

    // Declared before backend, whose initialiser needs the address of the running model. Members
    // are destroyed in reverse, so the backend goes first.
    FakeChatCompletionsEndpoint model;
    LocalBackend backend{options(model)};
    Json alice;
    QString aliceToken;
    QString aliceId;
};

TEST_F(QuelvoBackendNesting, RefusesBodiesNestedDeeperThan128LevelsOnEveryRoute)
{
    for (const NestingCase &entry : kCases) {
        SCOPED_TRACE(entry.name);
        // 129 is the first depth past the limit. 50000 is deep enough to put a recursive parser at
        // risk of running out of stack, hence the check that the process still runs.
        for (const int depth : {129, 50000}) {
            SCOPED_TRACE(depth);
            const TestHttpReply reply = send(entry, entry.body(depth));
            EXPECT_EQ(reply.status, 400) << reply.transportError.toStdString();
            EXPECT_TRUE(reply.body.contains("nested deeper than 128 levels")) << reply.body.data();
            ASSERT_TRUE(backend.isRunning());
        }
        if (entry.statusAt127 != 0) {
            // The refused sign-ups above must not have created the account, or this one would meet
            // a taken address and not get its 200.
            const TestHttpReply reply = send(entry, entry.body(127));
            EXPECT_EQ(reply.status, entry.statusAt127) << reply.body.data();
            EXPECT_FALSE(reply.body.contains("nested deeper")) << reply.body.data();
        }
    }
    // Brackets in a string, after an escaped quote too, are text and no nesting.
    const NestingCase &signUp = kCases[2];
    // The string value starts with an escaped quote, which does not end it, then holds 300
    // brackets and an escaped backslash. The quote after that backslash does end it. A scanner
    // that misread either escape would count the brackets; the real depth is two.
    const QByteArray text =
        R"({"email":"text@example.com","password":"password1","data":{"x":"\")" +
        QByteArray(300, '[') + R"(\\"}})";
    const TestHttpReply reply = send(signUp, text);
    EXPECT_EQ(reply.status, 200) << reply.body.data();

    // No refused body was passed on to the model, and none cost the user a credit.
    EXPECT_TRUE(model.chatRequests().empty());
    EXPECT_EQ(backend.storedCredits(aliceId), 20);
}

} // namespace
