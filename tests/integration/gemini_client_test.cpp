// GeminiClient against a loopback server that plays both the backend's configuration table and
// the generative API, so the order of the requests and their exact bytes can be checked.

#include "ai/gemini_client.h"

#include "backend/backend_client.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "core/preferences_file.h"
#include "support/console_capture.h"
#include "support/fake_generative_endpoint.h"
#include "support/task_helpers.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes GeminiClient through complete calls and checks what is sent, returned, printed and saved.
// A call reads the apiKey row, then the apiUrl row, then posts the prompt to the address it was
// given; the cleaned answer goes to the console and to api_response.txt in the project folder. The
// server's handler looks at the fixture's members when a request arrives, so a test arranges a
// reply by assigning a member before the call. On failure the tests expect an exception with a
// fixed prefix, and the key must not show in transport or configuration errors.
const QString kPrompt = QStringLiteral("Make an app: \"todo\"\nwith é, 😀 and \\n");
// A raw string, so the backslashes are bytes of the body. The prompt's quotes and line feed are
// escaped once, its own backslash followed by "n" becomes two backslashes and "n", and "é" and the
// emoji stay as UTF-8.
const QByteArray kExpectedBody =
    R"({"contents":[{"parts":[{"text":"Make an app: \"todo\"\nwith é, 😀 and \\n"}]}],"generationConfig":{"temperature":1.0}})";

// A found row comes as a single object with a "value" member, not as a list.
CannedResponse configRow(const QString &value)
{
    return CannedResponse::json(200, Json{{"value", toJson(value)}});
}

// PostgREST's reply when exactly one row was asked for and none matched.
CannedResponse missingRow()
{
    return CannedResponse::json(
        406, Json{{"code", "PGRST116"},
                  {"details", "The result contains 0 rows"},
                  {"hint", nullptr},
                  {"message", "JSON object requested, multiple (or no) rows returned"}});
}

class GeminiClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The preferences go to a temporary folder, and are set before the backend client is
        // initialised.
        Platform::setPreferences(std::make_unique<PreferencesFile>(prefs.filePath("prefs.json")));
        client = await(BackendClient::initialize({server.baseUrl(), QStringLiteral("anon")}));
        apiUrl = server.baseUrl() + FakeGenerativeEndpoint::path() + QStringLiteral("?key=") +
                 FakeGenerativeEndpoint::key();
        // Captures the fixture and reads its members at each request, so tests can change the
        // replies between calls without setting a new handler.
        server.setHandler([this](const RecordedRequest &request) {
            if (request.path == "/rest/v1/Important") {
                const auto name = request.queryValue(QStringLiteral("name"));
                if (name == QStringLiteral("eq.apiKey"))
                    return apiKeyRow;
                // Without an override the row leads back to this server, key included. A test sets
                // apiUrlRow to hand out a faulty or different address.
                if (name == QStringLiteral("eq.apiUrl"))
                    return apiUrlRow ? *apiUrlRow : configRow(apiUrl);
                return missingRow();
            }
            // Whatever is not a configuration read is answered as the generative API.
            return generateAnswer;
        });
    }

    QString answerFile() const { return project.filePath(QStringLiteral("api_response.txt")); }

    QString generate(const QString &prompt = kPrompt)
    {
        // The temporary client lives until the end of the full expression, which is after await
        // has returned, so the running coroutine does not lose it.
        return await(GeminiClient(client).generate(prompt, project.path()));
    }

    RecordingServer server;
    QTemporaryDir prefs;
    QTemporaryDir project;
    BackendClient *client = nullptr;
    QString apiUrl;
    CannedResponse apiKeyRow = configRow(QStringLiteral("operator-key"));
    std::optional<CannedResponse> apiUrlRow;
    CannedResponse generateAnswer = FakeGenerativeEndpoint::answerResponse(QStringLiteral("x"));
};

TEST(GeminiClientText, RequestBodyIsCompactWithTemperatureOneDotZero)
{
    EXPECT_EQ(GeminiClient::requestBody(kPrompt), kExpectedBody);
}

TEST(GeminiClientText, CleaningSteps)
{
    struct Case
    {
        const char *title;
        QString answer;
        QString cleaned;
    };
    // Escapes are turned into line feeds only if the answer has no real line feed. The second case
    // has none, so its "\n" pairs are converted and the empty line this produces is dropped. The
    // third has some, and its pairs stay as part of the code. A line holding a space or a carriage
    // return is not empty and is kept.
    const Case cases[] = {
        {"empty lines disappear", QStringLiteral("first\n\n\nsecond"),
         QStringLiteral("first\nsecond")},
        {"an answer escaped as a whole gets its line feeds",
         QStringLiteral("// File: main.dart\\nvoid main() {}\\n\\nnext"),
         QStringLiteral("// File: main.dart\nvoid main() {}\nnext")},
        {"escapes in an answer with line feeds are the code's",
         QStringLiteral("void main() {\n  print('a\\nb');\n  Text(\"x\\\\ny\");\n}"),
         QStringLiteral("void main() {\n  print('a\\nb');\n  Text(\"x\\\\ny\");\n}")},
        {"blank lines are not empty lines", QStringLiteral("a\n \nb"), QStringLiteral("a\n \nb")},
        {"trimmed, Unicode white space included", QStringLiteral("\u00a0\ufeff \n code \n\u3000"),
         QStringLiteral("code")},
        {"carriage returns stay", QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\r\n\r\nb")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(GeminiClient::cleanAnswer(c.answer), c.cleaned);
    }
}

TEST_F(GeminiClientTest, SendsOnePostAfterTwoConfigurationReadsAndKeepsTheCleanedAnswer)
{
    generateAnswer = FakeGenerativeEndpoint::answerResponse(
        QStringLiteral("// File: main.dart\n\n\nvoid main() {}\n"));
    // Has to exist before the call, since the answer and the token counts are printed during it.
    ConsoleCapture console;
    const QString answer = generate();
    // The two empty lines in the middle and the line feed at the end are gone; what is returned,
    // printed and saved is the same text.
    EXPECT_EQ(answer, QStringLiteral("// File: main.dart\nvoid main() {}"));
    EXPECT_EQ(console.text(),
              QStringLiteral("Response from Gemini: // File: main.dart\nvoid main() {}\n"
                             "Input Token: 11\nOutput Token: 22\nTotal Token: 33\n"));
    EXPECT_EQ(readUtf8File(answerFile()), answer);

    const auto &requests = server.requests();
    // Fatal, because the lines below index the list up to 2.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].queryValue(QStringLiteral("name")), QStringLiteral("eq.apiKey"));
    EXPECT_EQ(requests[1].queryValue(QStringLiteral("name")), QStringLiteral("eq.apiUrl"));
    const RecordedRequest &post = requests[2];
    EXPECT_EQ(post.method, "POST");
    // The key travels in the address that came from the apiUrl row, as its query.
    EXPECT_EQ(post.target, (FakeGenerativeEndpoint::path() + QStringLiteral("?key=") +
                            FakeGenerativeEndpoint::key())
                               .toUtf8());
    EXPECT_EQ(post.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
    EXPECT_EQ(post.body, kExpectedBody);
    // The operator's key row is required but never sent.
    EXPECT_FALSE(post.body.contains("operator-key"));
    for (const auto &header : post.headers)
        EXPECT_FALSE(header.second.contains("operator-key"));
}

TEST_F(GeminiClientTest, UsesOnlyTheFirstCandidatesFirstPart)
{
    Json body = FakeGenerativeEndpoint::answerBody(QStringLiteral("first"));
    // Well-formed extra content: a client that joined the parts or took the last candidate would
    // return something else.
    body["candidates"][0]["content"]["parts"].push_back(Json{{"text", "second part"}});
    body["candidates"].push_back(
        FakeGenerativeEndpoint::answerBody(QStringLiteral("other"))["candidates"][0]);
    generateAnswer = CannedResponse::json(200, body);
    ConsoleCapture console;
    EXPECT_EQ(generate(), QStringLiteral("first"));
}

TEST_F(GeminiClientTest, DecodesTheBodyByTheDeclaredCharset)
{
    struct Case
    {
        const char *title;
        QByteArray contentType;
        QByteArray text; // the answer text's bytes inside the JSON body
        QString expected;
    };
    // The same "é" is C3 A9 in UTF-8 and E9 in ISO-8859-1. With no charset declared, C3 and A9 are
    // read as two characters, which gives "Ã©". A charset in quotes counts, and an unknown one is
    // treated like none.
    const Case cases[] = {
        {"UTF-8 declared", "application/json; charset=UTF-8", "caf\xc3\xa9",
         QStringLiteral("café")},
        {"ISO-8859-1 declared", "application/json;charset=\"iso-8859-1\"", "caf\xe9",
         QStringLiteral("café")},
        {"none declared: ISO-8859-1", "application/json", "caf\xc3\xa9", QStringLiteral("cafÃ©")},
        {"unknown charset: ISO-8859-1", "application/json; charset=x-unknown-42", "caf\xe9",
         QStringLiteral("café")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        QByteArray body = compactJson(FakeGenerativeEndpoint::answerBody(QStringLiteral("TEXT")));
        // The bytes are put in after the JSON has been written, so they reach the client exactly
        // as listed, even where they are not valid UTF-8.
        body.replace("TEXT", c.text);
        generateAnswer = CannedResponse::text(200, body, c.contentType);
        ConsoleCapture console;
        EXPECT_EQ(generate(), c.expected);
    }
}

TEST_F(GeminiClientTest, AnswersWithoutTheRequiredMembersFailAndKeepTheLastAnswer)
{
    // Gives each failing case something it could wrongly overwrite.
    writeUtf8FileAtomically(answerFile(), QStringLiteral("previous answer"));
    // Builds a good answer and spoils one member of it: removed, emptied, or given a wrong type
    // such as 5 for the text, 3.0 for a count or null. The rest stays valid, so the failure can
    // come only from that member.
    const auto without = [](const char *path) {
        Json body = FakeGenerativeEndpoint::answerBody(QStringLiteral("text"));
        if (QByteArray(path) == "usageMetadata")
            body.erase("usageMetadata");
        else if (QByteArray(path) == "candidatesTokenCount")
            body["usageMetadata"].erase("candidatesTokenCount");
        else if (QByteArray(path) == "candidates")
            body["candidates"] = Json::array();
        else if (QByteArray(path) == "parts")
            body["candidates"][0]["content"]["parts"] = Json::array();
        else if (QByteArray(path) == "text")
            body["candidates"][0]["content"]["parts"][0]["text"] = 5;
        else if (QByteArray(path) == "count")
            body["usageMetadata"]["totalTokenCount"] = 3.0;
        else if (QByteArray(path) == "null")
            body["usageMetadata"]["promptTokenCount"] = nullptr;
        return CannedResponse::json(200, body);
    };
    struct Case
    {
        const char *title;
        CannedResponse response;
        QString failure; // empty: only the common prefix is checked
    };
    // Only status 200 counts as success: 201 fails even with a perfect body. The message is the
    // reply's body, unless "error" is an object with a "message", which is then shown alone. In
    // the first case "error" is just a string, so the whole body appears.
    const Case cases[] = {
        {"status 400", CannedResponse::json(400, QByteArray(R"({"error":"bad"})")),
         QStringLiteral("Exception: Failed to generate code: Exception: API request failed: "
                        "{\"error\":\"bad\"}")},
        // The model's own words, not the JSON around them (Google's and OpenAI's error shape).
        {"status 500 with the model's message",
         CannedResponse::json(
             500,
             QByteArray(R"({"error":{"code":500,"message":"model is overloaded, try later"}})")),
         QStringLiteral("Exception: Failed to generate code: Exception: API request failed: "
                        "model is overloaded, try later")},
        {"status 500", CannedResponse::text(500, "overloaded"),
         QStringLiteral(
             "Exception: Failed to generate code: Exception: API request failed: overloaded")},
        {"status 201",
         CannedResponse::json(201, compactJson(FakeGenerativeEndpoint::answerBody("x"))),
         QStringLiteral("Exception: Failed to generate code: Exception: API request failed: ") +
             QString::fromUtf8(compactJson(FakeGenerativeEndpoint::answerBody("x")))},
        {"not JSON", CannedResponse::text(200, "<html>"), {}},
        {"no usageMetadata", without("usageMetadata"), {}},
        {"no candidatesTokenCount", without("candidatesTokenCount"), {}},
        {"no candidate", without("candidates"), {}},
        {"no part", without("parts"), {}},
        {"text of another type", without("text"), {}},
        {"a count with a fraction", without("count"), {}},
        {"a null count", without("null"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        generateAnswer = c.response;
        ConsoleCapture console;
        const QString failure = failureOf(GeminiClient(client).generate(kPrompt, project.path()));
        const QString consoleText = console.text();
        EXPECT_TRUE(failure.startsWith(QLatin1String("Exception: Failed to generate code: ")))
            << failure.toStdString();
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
        }
        // What remains after the prefix is the inner exception's text, which the console shows
        // behind its own "API Error: ".
        const QString caught =
            failure.mid(QStringLiteral("Exception: Failed to generate code: ").size());
        EXPECT_EQ(consoleText, QStringLiteral("API Error: ") + caught + u'\n');
        EXPECT_EQ(readUtf8File(answerFile()), QStringLiteral("previous answer"));
    }
}

TEST_F(GeminiClientTest, ConfigurationFaultsFailBeforeAnythingIsSent)
{
    struct Case
    {
        const char *title;
        CannedResponse apiKey;
        std::optional<CannedResponse> apiUrl;
        // Whether the client gets as far as the second row. It does not ask for the address once
        // the key row has failed.
        bool urlRead;
    };
    // The unusable addresses carry the key on purpose, so that an error message quoting them would
    // be caught below.
    const Case cases[] = {
        {"no apiKey row", missingRow(), std::nullopt, false},
        {"apiKey not text", CannedResponse::json(200, Json{{"value", 42}}), std::nullopt, false},
        {"apiUrl not text", configRow("k"), CannedResponse::json(200, Json{{"value", nullptr}}),
         true},
        {"apiUrl not a URL", configRow("k"),
         configRow(QStringLiteral("not a url?key=") + FakeGenerativeEndpoint::key()), true},
        {"apiUrl of another scheme", configRow("k"),
         configRow(QStringLiteral("ftp://host/x?key=") + FakeGenerativeEndpoint::key()), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // All cases share one server, and the request count below has to be this case's alone.
        server.clearRequests();
        apiKeyRow = c.apiKey;
        apiUrlRow = c.apiUrl;
        ConsoleCapture console;
        const QString failure = failureOf(GeminiClient(client).generate(kPrompt, project.path()));
        const QString consoleText = console.text();
        EXPECT_TRUE(failure.startsWith(QLatin1String("Exception: Failed to generate code: ")))
            << failure.toStdString();
        EXPECT_FALSE(failure.contains(FakeGenerativeEndpoint::key()));
        EXPECT_FALSE(consoleText.contains(FakeGenerativeEndpoint::key()));
        // One or two configuration reads and no third request, so the prompt was not posted.
        EXPECT_EQ(server.requests().size(), c.urlRead ? 2u : 1u);
        EXPECT_FALSE(QFileInfo::exists(answerFile()));
    }
}

TEST_F(GeminiClientTest, TransportFailuresNeverShowTheKey)
{
    struct Case
    {
        const char *title;
        std::function<void()> arrange;
    };
    // Listening for a moment yields a port number that was free; once it is closed, a connection
    // to it is refused.
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const quint16 port = closedPort.serverPort();
    closedPort.close();
    // The order matters: apiUrlRow stays set after the second case, and a case placed after it
    // would go to the closed port instead of this server.
    const Case cases[] = {
        {"dropped connection",
         [&] {
             generateAnswer = CannedResponse();
             generateAnswer.dropConnection = true;
         }},
        {"refused connection",
         [&] {
             // The configuration is still read from the live server; only the post goes to the
             // closed port. The last two values are filled in by one call, so a "%" sequence
             // inside the path could not be taken for the key's place.
             apiUrlRow =
                 configRow(QStringLiteral("http://127.0.0.1:%1%2?key=%3")
                               .arg(port)
                               .arg(FakeGenerativeEndpoint::path(), FakeGenerativeEndpoint::key()));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        c.arrange();
        ConsoleCapture console;
        const QString failure = failureOf(GeminiClient(client).generate(kPrompt, project.path()));
        const QString consoleText = console.text();
        EXPECT_TRUE(failure.startsWith(QLatin1String("Exception: Failed to generate code: ")))
            << failure.toStdString();
        // The address includes the key, so an error text that quoted the address would reveal it.
        EXPECT_FALSE(failure.contains(FakeGenerativeEndpoint::key())) << failure.toStdString();
        EXPECT_FALSE(consoleText.contains(FakeGenerativeEndpoint::key()))
            << consoleText.toStdString();
    }
}

TEST_F(GeminiClientTest, WaitsForASlowAnswer)
{
    generateAnswer = FakeGenerativeEndpoint::answerResponse(QStringLiteral("late"));
    // One and a half seconds of silence must not be taken for a failure.
    generateAnswer.delay = std::chrono::milliseconds(1500);
    ConsoleCapture console;
    EXPECT_EQ(generate(), QStringLiteral("late"));
}

TEST_F(GeminiClientTest, AProjectFolderDeletedMeanwhileFailsAndIsNotCreated)
{
    // This folder is never made. The server's replies are the good defaults, so the missing folder
    // is the only cause of the failure.
    const QString folder = project.filePath(QStringLiteral("gone"));
    ConsoleCapture console;
    const QString failure = failureOf(GeminiClient(client).generate(kPrompt, folder));
    EXPECT_EQ(
        failure,
        QStringLiteral(
            "Exception: Failed to generate code: FileSystemException: Cannot open file, path = '") +
            QDir(folder).filePath(QStringLiteral("api_response.txt")) +
            QStringLiteral("' (OS Error: No such file or directory)"));
    // Saving the answer must not bring a project folder back into being.
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
