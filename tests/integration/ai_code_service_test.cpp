// The four AI operations end to end: the local backend (credits, configuration), a fake
// generative endpoint behind the stored API URL, the stand-in flutter, real project folders.

#include "ai/ai_code_service.h"
#include "ai/code_applier.h"
#include "ai/gemini_client.h"
#include "ai/prompt_builder.h"
#include "ai/response_parser.h"

#include "backend/backend_client.h"
#include "core/errors.h"
#include "core/files.h"
#include "projects/project_store.h"
#include "support/ai_project_test.h"
#include "support/console_capture.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/task_helpers.h"
#include "toolchain/operation_control.h"

#include "projects/project_history.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Checks the operations of AiCodeService by their outside effects: the prompt that reaches the
// fake endpoint, the files in the project folder, the flutter commands run and the credits left. A
// test usually sets a balance and queues an answer before it starts an operation, since the
// operation uses up both. The answer is parsed and written into lib, and dependencies it names go
// into pubspec.yaml, followed by flutter pub get. Refused or stopped operations are checked by
// comparing the folder's content before and after. The last test goes through the backend's own
// function, so it builds its own backend and project instead of using the fixture.
const QString kAnswer =
    QStringLiteral("Here is the app.\n"
                   "```dart\n"
                   "// File: main.dart\n"
                   "import 'package:flutter/material.dart';\n"
                   "import 'home_page.dart';\n"
                   "\n\n"
                   "void main() => runApp(const MaterialApp(home: HomePage()));\n"
                   "// File: home_page.dart\n"
                   "import 'package:flutter/material.dart';\n"
                   "class HomePage extends StatelessWidget {\n"
                   "  const HomePage({super.key});\n"
                   "  @override\n"
                   "  Widget build(BuildContext context) => const Text('Hi\\nthere');\n"
                   "}\n"
                   "// File: _Explanation.dart\n"
                   "// Two screens.\n"
                   "// File: readme.dart\n"
                   "// Thank you for using Quelvo\n"
                   "\n"
                   "// Dependencies: [http, provider, device_preview]\n"
                   "```");

// Every file of a folder with its content, for before/after comparisons; the project history's
// own folder is left out.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a stray dotfile shows up as a difference. Folders are not
    // listed, so an empty one left behind goes unnoticed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        // The slash limits the filter to the folder itself; a file whose name merely begins with
        // the same text is still compared.
        if (!path.startsWith(ProjectHistory::folderName + u'/'))
            files.insert(path, readFileBytes(folder + u'/' + path));
    }
    return files;
}

class AiCodeServiceTest : public AiProjectTest
{
protected:
    void SetUp() override
    {
        setUpProject(QStringLiteral("app"));
        // Created once the project is set up, because the service is then bound to it by name.
        service = std::make_unique<AiCodeService>(client);
        service->setProject(name);
    }

    QString lib(const QString &file) const { return folder + QStringLiteral("/lib/") + file; }
    // Reads the files as they are at the moment of the call. A test that wants to rebuild an
    // operation's prompt must call this before the operation changes the project.
    QString currentJson() const { return await(CodeApplier::currentCode(folder)).toJsonText(); }

    // Held by pointer so that a test can destroy the service while one of its operations is still
    // running and then make another.
    std::unique_ptr<AiCodeService> service;
};

TEST_F(AiCodeServiceTest, GenerateWritesTheAnswerIntoTheProjectForOneCredit)
{
    // Exactly enough for one operation, so the 0 expected at the end shows that a single credit
    // was taken.
    setCredits(1);
    // The answer mixes what the parser has to cope with: prose before the code fence, two blank
    // lines in a row, an escaped line break inside a Dart literal, and file markers whose content
    // is only comments.
    endpoint.answer(kAnswer);
    // Kept for the restore check at the end, since generating overwrites this file.
    const QByteArray starterMain = readFileBytes(lib(QStringLiteral("main.dart")));
    ConsoleCapture console;
    const GeneratedCode result =
        await(service->generateApp(QStringLiteral("A greeting app\nwith \"two\" screens")));

    EXPECT_EQ(endpoint.prompts(), QStringList{PromptBuilder::generationPrompt(
                                      QStringLiteral("A greeting app\nwith \"two\" screens"))});
    // The saved response is the cleaned text, with the blank lines gone. Parsing it again must
    // give the returned result, so the file on disk and the caller's value cannot drift apart.
    const QString cleaned = readUtf8File(folder + QStringLiteral("/api_response.txt"));
    EXPECT_FALSE(cleaned.contains(QLatin1String("\n\n")));
    EXPECT_EQ(result, ResponseParser::parse(cleaned));
    EXPECT_EQ(result.dependencies, std::optional<QStringList>(QStringList{
                                       QStringLiteral("http"), QStringLiteral("provider"),
                                       QStringLiteral("device_preview")}));
    for (const GeneratedFile &file : result.files)
        EXPECT_EQ(readUtf8File(lib(file.filename)), file.code) << file.filename.toStdString();
    // The escape in the literal is the code's own: it stays one.
    EXPECT_TRUE(readUtf8File(lib(QStringLiteral("home_page.dart")))
                    .contains(QLatin1String("const Text('Hi\\nthere')")));

    const QString pubspec = readUtf8File(folder + QStringLiteral("/pubspec.yaml"));
    // The dependencies follow one another in the answer's order, without versions.
    EXPECT_TRUE(pubspec.contains(QLatin1String("\n  http:\n  provider:\n  device_preview:\n")))
        << pubspec.toStdString();
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter pub get")});
    EXPECT_EQ(credits(), 0);
    EXPECT_FALSE(console.text().contains(FakeGenerativeEndpoint::key()));

    // The starter project was recorded first: restoring it takes the model's files away.
    ProjectHistory history(folder);
    const std::vector<HistorySnapshot> snapshots = history.snapshots();
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0].label, QStringLiteral("Generate App"));
    history.restore(snapshots[0].id);
    // Restoring works in both directions: files added after the snapshot are deleted, and the
    // overwritten main.dart gets its earlier bytes back.
    EXPECT_FALSE(QFileInfo::exists(lib(QStringLiteral("home_page.dart"))));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/api_response.txt")));
    EXPECT_EQ(readFileBytes(lib(QStringLiteral("main.dart"))), starterMain);
}

TEST_F(AiCodeServiceTest, GenerateWithoutCreditsSendsNothing)
{
    setCredits(0);
    const auto before = snapshot(folder);
    // A type of its own for the screens to tell it apart, with the string form of old.
    try {
        await(service->generateApp(QStringLiteral("x")));
        ADD_FAILURE() << "generateApp succeeded without credits";
    } catch (const InsufficientCreditsFailure &failure) {
        EXPECT_EQ(failure.toString(), QStringLiteral("Exception: INSUFFICIENT_CREDITS"));
    }
    EXPECT_TRUE(endpoint.generateRequests().empty());
    EXPECT_EQ(snapshot(folder), before);
    // The folder comparison leaves the history out, so its absence needs a check of its own: the
    // refusal comes before anything is recorded.
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + ProjectHistory::folderName));
    EXPECT_EQ(credits(), 0);
}

TEST_F(AiCodeServiceTest, AFailedRequestStillSpendsTheCredit)
{
    setCredits(1);
    endpoint.server().enqueue(CannedResponse::json(503, QByteArray(R"({"error":"overloaded"})")));
    const auto before = snapshot(folder);
    ConsoleCapture console;
    // The message is built in two layers: the inner exception carries the raw reply body and the
    // outer one names the operation. The status code does not appear in it.
    EXPECT_EQ(failureOf(service->generateApp(QStringLiteral("x"))),
              QStringLiteral("Exception: Failed to generate code: Exception: API request failed: "
                             "{\"error\":\"overloaded\"}"));
    EXPECT_EQ(credits(), 0);
    EXPECT_EQ(snapshot(folder), before);
}

TEST_F(AiCodeServiceTest, GeneratingForADeletedProjectFailsWithoutRecreatingIt)
{
    setCredits(1);
    endpoint.answer(kAnswer);
    // Removed after the service was bound to the project, so the operation finds out only while it
    // works.
    QDir(folder).removeRecursively();
    ConsoleCapture console;
    const QString failure = failureOf(service->generateApp(QStringLiteral("x")));
    // Just the beginning of the message is compared. What matters is that opening a file failed
    // and that the missing folder was not created on the way.
    EXPECT_TRUE(failure.startsWith(
        QLatin1String("Exception: Failed to generate code: FileSystemException: Cannot open file")))
        << failure.toStdString();
    EXPECT_EQ(credits(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// A screen closed mid-operation destroys its service while the operation's task runs on: the task
// must not read the service after a suspension (ASan reports the use after free in the asan
// preset). Both operations here are suspended in their credit check when the service goes.
TEST_F(AiCodeServiceTest, OperationsOutliveTheirService)
{
    // One credit for the generate call and one for the update below.
    setCredits(2);
    endpoint.answer(kAnswer);
    QCoro::Task<GeneratedCode> generating = service->generateApp(QStringLiteral("x"));
    // An unfinished task proves that the operation is suspended, so the reset really happens in
    // the middle of it. Had the task already finished, the rest would pass without testing
    // anything.
    ASSERT_FALSE(generating.isReady());
    service.reset();
    const GeneratedCode generated =
        await(std::move(generating), QStringLiteral("generating without the service"));
    EXPECT_EQ(generated,
              ResponseParser::parse(readUtf8File(folder + QStringLiteral("/api_response.txt"))));

    // The project binding belongs to the service object, so the replacement has to be bound again.
    service = std::make_unique<AiCodeService>(client);
    service->setProject(name);
    endpoint.answer(QStringLiteral("// File: main.dart\nvoid main() { updated(); }"));
    QCoro::Task<GeneratedCode> updating = service->updateApp(QStringLiteral("y"));
    ASSERT_FALSE(updating.isReady());
    service.reset();
    await(std::move(updating), QStringLiteral("updating without the service"));
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("main.dart"))),
              QStringLiteral("void main() { updated(); }"));
    EXPECT_EQ(endpoint.generateRequests().size(), 2u);
    EXPECT_EQ(credits(), 0);
}

TEST_F(AiCodeServiceTest, UpdateNeedsPreviousCodeBeforeTakingACredit)
{
    setCredits(5);
    // Files are present afterwards, but one holds only blanks and the other nothing. Previous code
    // therefore means text that is not blank, not merely existing files.
    QDir(folder + QStringLiteral("/lib")).removeRecursively();
    writeUtf8FileAtomically(lib(QStringLiteral("main.dart")), QStringLiteral("  \n"));
    writeUtf8FileAtomically(lib(QStringLiteral("other.dart")), QString());
    for (int operation = 0; operation < 3; ++operation) {
        SCOPED_TRACE(operation);
        // The conditional evaluates just the chosen branch, so each pass starts a single
        // operation.
        QCoro::Task<GeneratedCode> task =
            operation == 0   ? service->updateApp(QStringLiteral("x"))
            : operation == 1 ? service->solveError(QStringLiteral("e"))
                             : service->addBackend(QStringLiteral("u"), QStringLiteral("k"));
        EXPECT_EQ(failureOf(std::move(task)),
                  QStringLiteral("Exception: No previous code found. Generate code first."));
    }
    EXPECT_TRUE(endpoint.generateRequests().empty());
    // The balance is untouched although update is a paid operation: the check for existing code
    // comes before the credit is taken.
    EXPECT_EQ(credits(), 5);
}

TEST_F(AiCodeServiceTest, UpdateRewritesEveryFileAndReturnsTheWholeProject)
{
    setCredits(2);
    QDir(folder + QStringLiteral("/lib")).removeRecursively();
    writeUtf8FileAtomically(lib(QStringLiteral("main.dart")), QStringLiteral("old main"));
    writeUtf8FileAtomically(lib(QStringLiteral("a.dart")), QStringLiteral("class A {}"));
    writeUtf8FileAtomically(lib(QStringLiteral("b.dart")), QStringLiteral("class B {}"));
    // Taken before the update, because the prompt has to contain the old main.dart.
    const QString current = currentJson();
    const QDateTime untouched = QFileInfo(lib(QStringLiteral("a.dart"))).lastModified();
    {
        // Sets the file's time back by an hour so that a rewrite is visible whatever the
        // resolution of the file system's clock. Qt can set a file time only on an open file, and
        // append mode leaves the content alone.
        QFile file(lib(QStringLiteral("a.dart")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Append));
        ASSERT_TRUE(file.setFileTime(untouched.addSecs(-3600), QFileDevice::FileModificationTime));
    }

    // The answer names one file of three. The other two have to come from the project, which is
    // why the merged result below has three entries.
    endpoint.answer(QStringLiteral("// File: main.dart\nnew main"));
    ConsoleCapture console;
    const GeneratedCode merged = await(service->updateApp(QStringLiteral("Make it blue")));

    EXPECT_EQ(endpoint.prompts(),
              QStringList{PromptBuilder::updatePrompt(current, QStringLiteral("Make it blue"))});
    EXPECT_EQ(merged.files.size(), 3);
    EXPECT_EQ(merged.status, std::optional<QString>(QStringLiteral("success")));
    EXPECT_EQ(merged.instruction, QStringLiteral("Parsed from single API response"));
    for (const GeneratedFile &file : merged.files)
        EXPECT_EQ(readUtf8File(lib(file.filename)), file.code);
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("main.dart"))), QStringLiteral("new main"));
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("a.dart"))), QStringLiteral("class A {}"));
    // Unchanged files are written again with the same content.
    EXPECT_GT(QFileInfo(lib(QStringLiteral("a.dart"))).lastModified(), untouched.addSecs(-3600));
    // The answer names no dependencies, so flutter is not called.
    EXPECT_TRUE(sdk.calls().isEmpty());
    EXPECT_EQ(credits(), 1);
}

TEST_F(AiCodeServiceTest, SolvingAndAddingTheBackendAreFree)
{
    // A paid operation would be refused at this balance, so the success of the next two shows that
    // they ask for no credit.
    setCredits(0);
    const QString current = currentJson();
    endpoint.answer(
        QStringLiteral("// File: main.dart\nfixed main\n// Dependencies: [collection]"));
    ConsoleCapture console;
    const GeneratedCode solved =
        await(service->solveError(QStringLiteral("Error: x\n  at main.dart:1")));
    // value() gives an empty string for a missing entry, so a request that was not sent makes the
    // comparison fail instead of crashing the test.
    EXPECT_EQ(endpoint.prompts().value(0),
              PromptBuilder::solvePrompt(QStringLiteral("Error: x\n  at main.dart:1"), current));
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("main.dart"))), QStringLiteral("fixed main"));
    EXPECT_EQ(solved.dependencies,
              std::optional<QStringList>(QStringList{QStringLiteral("collection")}));
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter pub get")});

    // Read again because solving changed main.dart; the next prompt must carry the fixed code, not
    // the state from the start of the test.
    const QString afterSolve = currentJson();
    endpoint.answer(QStringLiteral(
        "// File: supabase_service.dart\nclass S {}\n// File: _SupabaseHelper.dart\n-- sql"));
    const GeneratedCode added = await(
        service->addBackend(QStringLiteral("https://abc.supabase.co"), QStringLiteral("anon-123")));
    // The builder takes the key first and the service takes the URL first. The literal check that
    // follows catches the two being swapped.
    EXPECT_EQ(endpoint.prompts().value(1),
              PromptBuilder::addBackendPrompt(afterSolve, QStringLiteral("anon-123"),
                                              QStringLiteral("https://abc.supabase.co")));
    EXPECT_TRUE(endpoint.prompts().value(1).contains(
        QLatin1String("anonKey: anon-123, url: https://abc.supabase.co.")));
    // The leading underscore is kept and the file is written to lib like the others, although its
    // content is SQL and not Dart.
    EXPECT_TRUE(QFileInfo::exists(lib(QStringLiteral("_SupabaseHelper.dart"))));
    EXPECT_EQ(added.files.last().filename, QStringLiteral("_SupabaseHelper.dart"));
    EXPECT_EQ(credits(), 0);
}

TEST_F(AiCodeServiceTest, AnAnswerWithoutCodeLeavesTheProjectUntouched)
{
    setCredits(3);
    const auto before = snapshot(folder + QStringLiteral("/lib"));
    const QString pubspec = readUtf8File(folder + QStringLiteral("/pubspec.yaml"));
    for (int operation = 0; operation < 3; ++operation) {
        SCOPED_TRACE(operation);
        // The answer has a dependency line but no file marker. The dependency alone must not count
        // as usable code, or pubspec.yaml would change. It is queued once per pass, since each
        // operation sends a request.
        endpoint.answer(QStringLiteral("I am sorry, I cannot do that.\n// Dependencies: [http]"));
        QCoro::Task<GeneratedCode> task =
            operation == 0   ? service->updateApp(QStringLiteral("x"))
            : operation == 1 ? service->solveError(QStringLiteral("e"))
                             : service->addBackend(QStringLiteral("u"), QStringLiteral("k"));
        ConsoleCapture console;
        EXPECT_EQ(failureOf(std::move(task)),
                  QStringLiteral("Exception: The AI response contained no usable code; the project "
                                 "files were left unchanged"));
    }
    EXPECT_EQ(snapshot(folder + QStringLiteral("/lib")), before);
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/pubspec.yaml")), pubspec);
    EXPECT_TRUE(sdk.calls().isEmpty());
    EXPECT_EQ(credits(), 2); // the update's credit is spent
}

TEST_F(AiCodeServiceTest, EveryOperationNeedsAProject)
{
    // No setProject call is made on this service, so each operation has to stop at the missing
    // project.
    AiCodeService unbound(client);
    EXPECT_EQ(failureOf(unbound.generateApp(QStringLiteral("x"))),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(unbound.updateApp(QStringLiteral("x"))),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(unbound.solveError(QStringLiteral("x"))),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(unbound.addBackend(QStringLiteral("u"), QStringLiteral("k"))),
              QStringLiteral("Exception: No project selected"));
    // The balance a new account starts with, unchanged by the two paid operations among the four.
    EXPECT_EQ(credits(), 20);
}

// The stored URL as the backend seeds it: its own generate function, which holds the real key
// and forwards the request upstream unchanged.
TEST_F(AiCodeServiceTest, AStopEndsTheModelRequestAndNothingIsWritten)
{
    struct Case
    {
        const char *name;
        // True means the stop is already set when the operation begins; otherwise the arriving
        // request triggers it.
        bool stopFirst;
        std::size_t requests;
    };
    const Case cases[] = {{"a stop while the model answers", false, 1},
                          {"a stop before the request would start", true, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a control of its own, so the stop from the first cannot carry over into
        // the second.
        const auto control = std::make_shared<OperationControl>();
        service->setControl(control);
        endpoint.server().clearRequests();
        CannedResponse slowAnswer = FakeGenerativeEndpoint::answerResponse(kAnswer);
        // The delay is twice the 10 second limit checked below, so an operation that waited for
        // the answer before noticing the stop would fail the test.
        slowAnswer.delay = std::chrono::seconds(20);
        endpoint.server().enqueue(slowAnswer);
        // Tying the stop to the request's arrival places it between sending and answering without
        // a timer. In the second case no request arrives and this does not fire.
        const QMetaObject::Connection stopOnRequest = QObject::connect(
            &endpoint.server(), &RecordingServer::requestReceived, [&control] { control->stop(); });
        const auto before = snapshot(folder);
        if (c.stopFirst)
            control->stop();

        QElapsedTimer clock;
        clock.start();
        EXPECT_THROW(await(service->generateApp(QStringLiteral("A greeting app"))), StoppedByUser);

        EXPECT_LT(clock.elapsed(), 10000);
        // Requests were cleared at the start of the pass, so the count belongs to this case alone:
        // 1 when stopped while waiting, 0 when stopped beforehand.
        EXPECT_EQ(endpoint.generateRequests().size(), c.requests);
        EXPECT_TRUE(snapshot(folder) == before);
        EXPECT_TRUE(sdk.calls().isEmpty());
        // The lambda refers to this pass's control, which is gone after the pass. Left connected,
        // a later request would call through a dangling reference.
        QObject::disconnect(stopOnRequest);
        // The second case leaves its slow answer unused; it must not be handed to a later request.
        endpoint.server().clearQueue();
    }
}

TEST(AiCodeServiceThroughBackend, TheSeededUrlReachesTheModelThroughTheBackendsFunction)
{
    FakeGenerativeEndpoint upstream;
    LocalBackend::Options options;
    // The fake endpoint plays the model behind the backend. Its address and key are given to the
    // backend's environment through the options, so they have to be set before the backend is
    // constructed.
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("upstream-secret"));
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"),
                               upstream.server().baseUrl());
    LocalBackend backend(options);
    const Json session = backend.createUser(QStringLiteral("proxy@example.com"),
                                            QStringLiteral("secret-password-1"));
    ASSERT_TRUE(session.is_object());
    BackendClient *client = await(BackendClient::initialize(backend.config()));
    await(client->signInWithPassword(QStringLiteral("proxy@example.com"),
                                     QStringLiteral("secret-password-1")));
    FakeSdk sdk;
    await(ProjectStore::createProject(QStringLiteral("proxied")));
    const QString folder = ProjectStore::projectPath(QStringLiteral("proxied"));
    // Read before the update, since the expected request body is rebuilt from the project's old
    // state.
    const QString current = await(CodeApplier::currentCode(folder)).toJsonText();

    upstream.answer(QStringLiteral("// File: main.dart\nvoid main() {}"));
    AiCodeService service(client);
    service.setProject(QStringLiteral("proxied"));
    ConsoleCapture console;
    // A paid change: the backend gives free ones (solve) only to users who paid for one.
    const GeneratedCode merged = await(service.updateApp(QStringLiteral("blue")));
    const QString consoleText = console.text();

    const auto &requests = upstream.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    ChangeRequest update;
    update.description = QStringLiteral("blue");
    // Building the expected body from the same prompt and request helpers shows that the backend's
    // function passes the request on unchanged. The key header checked next comes from the
    // backend's environment; the client was never given that key.
    EXPECT_EQ(requests[0].body,
              GeminiClient::requestBody(AiCodeService::promptFor(update, current)));
    EXPECT_EQ(requests[0].header("x-goog-api-key"), QByteArray("upstream-secret"));
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/main.dart")),
              QStringLiteral("void main() {}"));
    EXPECT_EQ(merged.status, std::optional<QString>(QStringLiteral("success")));
    EXPECT_FALSE(consoleText.contains(QLatin1String("key=")));
    // This test has no project fixture to clean up after it, so the folder is removed here.
    QDir(folder).removeRecursively();
}

} // namespace
