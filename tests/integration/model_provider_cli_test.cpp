// A whole generation through `quelvo generate` with the local backend forwarding to each model
// provider (a loopback fake of each): the request the model receives, the files written, and the
// keys kept out of every output. Also the openai provider's edges at the function itself.

#include "ai/gemini_client.h"
#include "ai/prompt_builder.h"
#include "ai/response_parser.h"

#include "core/files.h"
#include "projects/project_store.h"
#include "support/fake_chat_completions_endpoint.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Two files and a dependency, as a model answers a generation.
const QString kAnswer = QStringLiteral(
    "```dart\n// File: main.dart\nimport 'home.dart';\nvoid main() => runHome();\n```\n"
    "```dart\n// File: home.dart\nvoid runHome() { print('Grüße \"x\"'); }\n"
    "// Dependencies: [http]\n```");
// Quotes, a brace, non-ASCII text and line ends: the prompt must arrive whole.
const QByteArray kDescription =
    "A to-do app with \"quotes\", {braces} and ünïcödé\r\nSecond line\n";

class ModelProviderCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown is still called; removing
        // a folder that was not created does no harm.
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
    }

    // Signs in through the CLI against `backend` (whose "apiUrl" is its own function) and runs a
    // generation of a fresh project; the project's folder is removed when the test ends.
    CliRun generate(const LocalBackend &backend)
    {
        // The account has to exist before the CLI can log in to it. It is made directly on the
        // backend, not through the CLI.
        const Json session = backend.createUser(QStringLiteral("provider@example.com"),
                                                QStringLiteral("secret-password-1"));
        EXPECT_TRUE(session.is_object());
        // The CLI learns which backend to talk to from these two variables, so they must be set
        // before the first command is run.
        quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
        quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
        // The password is passed on standard input with a line end, as if typed, and so does not
        // appear among the command's arguments.
        const CliRun login =
            quelvo({"login", "--email", "provider@example.com"}, "secret-password-1\n");
        EXPECT_EQ(login.exitCode, 0) << login.err.toStdString();

        // Stands in for a project made earlier, so no `flutter create` runs and the SDK log later
        // holds `pub get` alone. The dependencies block comes last in the file, which lets an
        // added package be looked for at the very end.
        writeUtf8FileAtomically(
            folder + QStringLiteral("/pubspec.yaml"),
            QStringLiteral("name: provider_app\ndependencies:\n  flutter:\n    sdk: flutter\n"));
        const QString descriptionFile = scratch.filePath(QStringLiteral("d.txt"));
        // Written as raw bytes, so the \r\n, the quotes and the non-ASCII letters reach the CLI
        // without passing through argument quoting.
        writeFileAtomically(descriptionFile, kDescription);
        return quelvo({"generate", name, "--description-file", descriptionFile});
    }

    void expectGeneratedFiles(const CliRun &run)
    {
        // A failed ASSERT leaves this helper only; the calling test goes on with its own checks.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // The expected files come from the program's own parser applied to the same answer. What
        // is checked is therefore that the text survives the way through backend and CLI, not how
        // it is parsed.
        const GeneratedCode expected = ResponseParser::parse(kAnswer);
        // Guards the loop below, which would check nothing if the answer had parsed to no files.
        ASSERT_EQ(expected.files.size(), 2);
        // Standard output must be exactly the JSON and one line end, so that another program can
        // read it; anything more would break the equality.
        EXPECT_EQ(run.out, expected.toJsonText() + u'\n');
        for (const GeneratedFile &file : expected.files)
            EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/") + file.filename), file.code);
        // The answer is also kept as the model gave it, code fences included.
        EXPECT_EQ(readUtf8File(folder + QStringLiteral("/api_response.txt")), kAnswer);
        // "// Dependencies: [http]" in the answer becomes an entry indented by two spaces, which
        // places it under the dependencies block.
        EXPECT_TRUE(readUtf8File(folder + QStringLiteral("/pubspec.yaml"))
                        .endsWith(QLatin1String("\n  http:")));
        EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter pub get")});
    }

    static void expectNowhere(const QString &secret, const CliRun &run, const LocalBackend &backend)
    {
        // A key could leak by three ways here: the command's output, its diagnostics and the
        // backend's own log. Callers pass the finished run, so the log already covers the whole
        // generation.
        EXPECT_FALSE(run.out.contains(secret));
        EXPECT_FALSE(run.err.contains(secret));
        EXPECT_FALSE(backend.log().contains(secret.toUtf8()));
    }

    // The project lies where ProjectStore puts it and not in the scratch directory, so nothing
    // else removes it. As the name is fixed, leftovers would be found by the next test.
    void TearDown() override { QDir(folder).removeRecursively(); }

    QuelvoCli quelvo;
    FakeSdk sdk;
    QTemporaryDir scratch;
    const QString name = QStringLiteral("provider_app");
    // Built from `name`, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    const QString folder = ProjectStore::projectPath(name);
};

LocalBackend::Options openAiBackend(const FakeChatCompletionsEndpoint &model, const QString &key)
{
    LocalBackend::Options options;
    // No Gemini key: the openai provider has to work without one.
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QString());
    options.environment.insert(QStringLiteral("QUELVO_MODEL_PROVIDER"), QStringLiteral("openai"));
    options.environment.insert(QStringLiteral("QUELVO_OPENAI_BASE_URL"), model.baseUrl());
    // May be empty, which stands for a model server that wants no key.
    options.environment.insert(QStringLiteral("QUELVO_OPENAI_API_KEY"), key);
    // Contains a slash and a colon, and must arrive in the request unchanged.
    options.environment.insert(QStringLiteral("QUELVO_OPENAI_MODEL"),
                               QStringLiteral("local/qwen2.5-coder:7b"));
    return options;
}

TEST_F(ModelProviderCli, GeminiGetsTheProgramsRequestAsItWasSent)
{
    FakeGenerativeEndpoint model;
    model.answer(kAnswer);
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), FakeGenerativeEndpoint::key());
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"), model.server().baseUrl());
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_MODEL"), QStringLiteral("fake-model"));
    LocalBackend backend(options);

    const CliRun run = generate(backend);
    expectGeneratedFiles(run);
    const std::vector<RecordedRequest> sent = model.generateRequests();
    // One generation asks the model once; this also protects the indexing below.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, FakeGenerativeEndpoint::path().toUtf8());
    EXPECT_EQ(sent[0].header("x-goog-api-key").value_or(""), FakeGenerativeEndpoint::key());
    // Compares bytes, not parsed JSON. The backend must pass the body on as the program built it,
    // since even a changed field order or escape would show.
    EXPECT_EQ(sent[0].body, GeminiClient::requestBody(
                                PromptBuilder::generationPrompt(QString::fromUtf8(kDescription))));
    expectNowhere(FakeGenerativeEndpoint::key(), run, backend);
}

TEST_F(ModelProviderCli, OpenAiGetsAChatCompletionAndItsAnswerReadsAsGeminis)
{
    FakeChatCompletionsEndpoint model;
    model.answer(kAnswer);
    const QString key = QStringLiteral("sk-test-openai-key-41c2");
    // Same answer text and same file checks as for Gemini, so the backend has to turn the chat
    // completion into the form the program already reads.
    LocalBackend backend(openAiBackend(model, key));

    const CliRun run = generate(backend);
    expectGeneratedFiles(run);
    const std::vector<RecordedRequest> sent = model.chatRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].target, "/v1/chat/completions");
    EXPECT_EQ(sent[0].header("Authorization").value_or(""), "Bearer " + key.toUtf8());
    // The header of the other provider must not be sent along to this one.
    EXPECT_FALSE(sent[0].header("x-goog-api-key").has_value());
    // The prompt moves from the Gemini form into a single user message, and the temperature moves
    // from generationConfig to the top level. The comparison is on parsed JSON, so field order is
    // free but an extra field would fail.
    const Json expectedBody{
        {"model", "local/qwen2.5-coder:7b"},
        {"messages", Json::array({Json{{"role", "user"},
                                       {"content", toJson(PromptBuilder::generationPrompt(
                                                       QString::fromUtf8(kDescription)))}}})},
        {"temperature", 1.0}};
    EXPECT_EQ(sent[0].jsonBody(), expectedBody);
    // The answer's token counts reach the program's console as Gemini's would.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Input Token: 12\n")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("Output Token: 34\n")));
    // The fake's three counts fit together: 12 in and 34 out make 46.
    EXPECT_TRUE(run.err.contains(QStringLiteral("Total Token: 46\n")));
    expectNowhere(key, run, backend);
}

TEST_F(ModelProviderCli, AnOpenAiErrorKeepsItsStatusAndMessageWithoutTheKey)
{
    FakeChatCompletionsEndpoint model;
    const QString key = QStringLiteral("sk-echoed-key-9d07");
    // Some servers repeat what they were sent; the key must not travel on with the message.
    model.server().enqueue(FakeChatCompletionsEndpoint::errorResponse(
        401, QStringLiteral("Incorrect API key provided: ") + key));
    LocalBackend backend(openAiBackend(model, key));

    const CliRun run = generate(backend);
    EXPECT_EQ(run.exitCode, 1);
    // A failure leaves standard output empty, so a program reading it does not take an error for
    // generated code.
    EXPECT_TRUE(run.out.isEmpty());
    // The model's sentence comes through whole with the key alone replaced by "[hidden]", wrapped
    // in the prefixes that the CLI adds.
    EXPECT_TRUE(
        run.err.endsWith("Exception: Failed to generate code: Exception: API request failed: "
                         "Incorrect API key provided: [hidden]\n"))
        << run.err.toStdString();
    expectNowhere(key, run, backend);
    // A failed generation must not leave code behind in the project.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/lib/main.dart")));
}

// As the service calls the function (the local backend takes its token as a user's).
TestHttpHeaders serviceHeaders(const LocalBackend &backend)
{
    // The bearer token is the service key while apikey stays the anon key, so these tests need
    // neither a user nor a login.
    return {{"Content-Type", "application/json"},
            {"apikey", backend.anonKey().toLatin1()},
            {"Authorization", "Bearer " + backend.serviceKey().toLatin1()}};
}

// The function's own answers with the openai provider, as the program's request reaches it.
TEST(ModelProviderFunction, OpenAiEdges)
{
    // Uses 0.5 because the program's own request has 1.0: finding 0.5 at the model shows that the
    // value was passed on and not filled in. It is exact in binary, so it can be compared for
    // equality.
    const QByteArray request =
        R"({"contents":[{"parts":[{"text":"Make an app"}]}],"generationConfig":{"temperature":0.5}})";
    struct Case
    {
        const char *what;
        QString key;
        std::optional<CannedResponse> upstream; // none: the model server is not asked
        QByteArray body;
        int status;
        Json answer;
    };
    // The statuses follow a pattern: an upstream error keeps its code (500 stays 500), an upstream
    // success without usable text becomes 502, and a request refused before forwarding gives 400.
    const std::vector<Case> cases{
        {"no key: no Authorization header, no usage: zero counts", QString(),
         CannedResponse::json(
             200, Json{{"choices", Json::array({Json{{"message", Json{{"content", "hi"}}}}})}}),
         request, 200,
         Json{
             {"candidates",
              Json::array({Json{{"content", Json{{"parts", Json::array({Json{{"text", "hi"}}})},
                                                 {"role", "model"}}}}})},
             {"usageMetadata",
              Json{{"promptTokenCount", 0}, {"candidatesTokenCount", 0}, {"totalTokenCount", 0}}}}},
        {"a success that is no chat completion is a bad gateway", QStringLiteral("k1"),
         CannedResponse::text(200, "<html>proxy</html>", "text/html"), request, 502,
         Json{{"error",
               Json{{"code", 502},
                    {"message",
                     "The model server's answer has no text (choices[0].message.content)"}}}}},
        {"an error page that is not JSON is the message", QStringLiteral("k1"),
         CannedResponse::text(500, "upstream crashed", "text/plain"), request, 500,
         Json{{"error", Json{{"code", 500}, {"message", "upstream crashed"}}}}},
        {"a request without a prompt never reaches the model", QStringLiteral("k1"), std::nullopt,
         R"({"contents":[]})", 400,
         Json{{"error", Json{{"code", 400},
                             {"message",
                              "Only the program's request is accepted "
                              "({\"contents\":[{\"parts\":[{\"text\":…}]}],"
                              "\"generationConfig\":{\"temperature\":…}}): contents is empty"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeChatCompletionsEndpoint model;
        if (c.upstream)
            model.server().enqueue(*c.upstream);
        // A new backend for each case, because the key is part of the environment it is started
        // with.
        LocalBackend backend(openAiBackend(model, c.key));
        const TestHttpReply reply =
            TestHttp::send("POST", backend.url(QStringLiteral("/functions/v1/generate")),
                           serviceHeaders(backend), c.body);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.json(), c.answer);
        const std::vector<RecordedRequest> sent = model.chatRequests();
        // No prepared answer means that no request may have been made: the empty `contents` is
        // refused before the model is contacted.
        ASSERT_EQ(sent.size(), c.upstream ? 1u : 0u);
        if (!sent.empty()) {
            // With an empty key the header is left out altogether, not sent as "Bearer " with
            // nothing after it.
            EXPECT_EQ(sent[0].header("Authorization").has_value(), !c.key.isEmpty());
            EXPECT_EQ(sent[0].jsonBody()["temperature"], 0.5);
        }
    }
}

TEST(ModelProviderFunction, SaysHowToEnableEitherProvider)
{
    FakeChatCompletionsEndpoint model;
    LocalBackend::Options options = openAiBackend(model, QStringLiteral("k"));
    // Takes away the model name alone. Address and key are still set, so a single missing setting
    // is enough for the provider to count as not enabled.
    options.environment.insert(QStringLiteral("QUELVO_OPENAI_MODEL"), QString());
    LocalBackend backend(options);
    const TestHttpReply reply =
        TestHttp::send("POST", backend.url(QStringLiteral("/functions/v1/generate")),
                       serviceHeaders(backend), R"({"contents":[{"parts":[{"text":"x"}]}]})");
    EXPECT_EQ(reply.status, 503);
    // A missing message gives an empty string, which then fails the checks below with readable
    // output.
    const std::string message = reply.json().value("message", std::string());
    // rfind with position 0 can match at the start only, so this is a "begins with" check.
    EXPECT_EQ(message.rfind("Generation is not enabled on this backend: set GEMINI_API_KEY", 0), 0u)
        << message;
    EXPECT_NE(message.find("QUELVO_MODEL_PROVIDER=openai with QUELVO_OPENAI_BASE_URL, "
                           "QUELVO_OPENAI_MODEL"),
              std::string::npos);
    // The backend refuses by itself, without trying the half-configured model server.
    EXPECT_TRUE(model.server().requests().empty());

    // A provider the server does not know stops it at the start, not at the first generation.
    QTemporaryDir data;
    // Runs the server as a plain process, because the exit code and error output of a start that
    // fails are what is wanted here.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELVO_MODEL_PROVIDER"), QStringLiteral("anthropic"));
    process.setProcessEnvironment(environment);
    process.start(LocalBackend::programPath(), {QStringLiteral("--data"), data.path()});
    // A server that accepted the unknown provider would go on running, and this wait would end
    // after 10 seconds as a failure.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(
        process.readAllStandardError().contains("QUELVO_MODEL_PROVIDER must be gemini or openai"));
}

} // namespace
