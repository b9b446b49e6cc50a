// Who pays for an AI operation: against a backend whose generate function charges (the seeded
// "creditsCharged" row) the program only checks the balance; against one without the row it
// deducts, as before. Either way one credit per generation or update, none for solve and add
// backend, and the function's 402 is the no-credits failure.

#include "ai/ai_code_service.h"
#include "ai/code_applier.h"
#include "ai/free_calls_used_up_failure.h"
#include "ai/response_parser.h"

#include "backend/backend_client.h"
#include "core/files.h"
#include "projects/project_store.h"
#include "support/console_capture.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/task_helpers.h"
#include "workspace/workspace_session.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The first line of the answer names the file and is no part of its content: parsed and saved, it
// becomes lib/main.dart holding just `void main() {}`, which the refusal test reads back.
const QString kPaidAnswer = QStringLiteral("// File: main.dart\nvoid main() {}");

// A local backend whose generate function reaches `model`.
std::unique_ptr<LocalBackend> backendThatCharges(const FakeGenerativeEndpoint &model)
{
    // The environment takes only the address of `model`, so each test declares the model before
    // the backend; locals are destroyed in reverse order, and the address stays served while the
    // backend lives.
    LocalBackend::Options options;
    options.environment.insert(QStringLiteral("GEMINI_API_KEY"), QStringLiteral("model-key"));
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_BASE_URL"), model.server().baseUrl());
    options.environment.insert(QStringLiteral("QUELVO_GEMINI_MODEL"), QStringLiteral("fake-model"));
    return std::make_unique<LocalBackend>(options);
}

class AiCredits : public ::testing::Test
{
protected:
    // A user with `credits` signed in to `backend`, and a new project.
    void signIn(const LocalBackend &backend, qint64 credits)
    {
        static int counter = 0;
        email = QStringLiteral("payer%1@example.com").arg(++counter);
        const Json session = backend.createUser(email, QStringLiteral("secret-password-1"));
        userId = toQString(session["user"]["id"].get<std::string>());
        // The balance goes straight into the user's row before the client signs in, so the program
        // finds it already there on its first check.
        backend.setProfile(userId, Json{{"credits", credits}});
        // A plain pointer that the fixture never deletes; a second signIn in the same test
        // overwrites it with the client for the new backend.
        client = await(BackendClient::initialize(backend.config()));
        await(client->signInWithPassword(email, QStringLiteral("secret-password-1")));
        name = QStringLiteral("credits%1").arg(counter);
        await(ProjectStore::createProject(name));
        folder = ProjectStore::projectPath(name);
    }

    void TearDown() override
    {
        // A test that is skipped before signIn has no folder. QDir takes an empty path for the
        // current directory, so without this check the removal would run on the working directory.
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    FakeSdk sdk;
    BackendClient *client = nullptr;
    QString email;
    QString userId;
    QString name;
    QString folder;
};

} // namespace

// Runs the same four operations twice, starting from 5 credits each time. The expected balances 4,
// 3, 3, 3 do not depend on the side that charges, so a double charge (5 to 3 after the first step)
// or a missed one fails at the step where it happens.
TEST_F(AiCredits, OneCreditPerGenerationOrUpdateWhicheverSideCharges)
{
    struct Kind
    {
        const char *title;
        bool backendCharges;
    };
    for (const Kind kind : {Kind{"the function charges", true},
                            Kind{"a backend without the row: the program deducts", false}}) {
        SCOPED_TRACE(kind.title);
        FakeGenerativeEndpoint model;
        // One standing answer serves all the model calls of a round, so nothing has to be queued
        // per step.
        model.server().setFallback(FakeGenerativeEndpoint::answerResponse(kPaidAnswer));
        const std::unique_ptr<LocalBackend> backend = backendThatCharges(model);
        // Without the row, the backend's model is the stored address itself, as before.
        if (!kind.backendCharges)
            model.installIn(*backend);
        signIn(*backend, 5);
        AiCodeService service(client);
        service.setProject(name);

        // The operation is held as a function and not as a task, because a QCoro task starts as
        // soon as it is created: a table of tasks would set off all four at once.
        struct Step
        {
            // Used twice: as the trace label and, in the round without the row, as the expected
            // x-quelvo-operation header. Rewording it breaks that comparison.
            const char *operation;
            std::function<QCoro::Task<GeneratedCode>()> run;
            // The balance after this step, not its price. The values build on each other, so the
            // steps cannot be reordered without working them out again.
            qint64 creditsAfter;
        };
        const Step steps[] = {
            {"generate", [&] { return service.generateApp(QStringLiteral("an app")); }, 4},
            {"update", [&] { return service.updateApp(QStringLiteral("blue")); }, 3},
            {"solve", [&] { return service.solveError(QStringLiteral("boom")); }, 3},
            {"add-backend",
             [&] {
                 return service.addBackend(QStringLiteral("https://x.supabase.co"),
                                           QStringLiteral("anon"));
             },
             3},
        };
        ConsoleCapture console;
        for (const Step &step : steps) {
            SCOPED_TRACE(step.operation);
            await(step.run());
            EXPECT_EQ(backend->storedCredits(userId), step.creditsAfter);
        }
        // Four requests for four steps: solve and add-backend reach the model too, though they
        // cost nothing. The size is asserted because the loop below uses it to index `steps`.
        const std::vector<RecordedRequest> sent = model.generateRequests();
        ASSERT_EQ(sent.size(), 4u);
        // Reached directly, the model sees what the program sends: the operation, and no user
        // token (the model is not the backend).
        if (!kind.backendCharges) {
            // Steps are awaited one after another, so request i belongs to step i.
            for (size_t i = 0; i < sent.size(); ++i)
                EXPECT_EQ(sent[i].header("x-quelvo-operation").value_or(""),
                          QByteArray(steps[i].operation));
            EXPECT_FALSE(sent[0].header("Authorization").has_value());
        }
        // The next signIn overwrites `folder`, which would leave this round's project on disk.
        // Clearing it afterwards makes the framework's own TearDown a no-op after the last round;
        // if an assertion leaves the loop early, the folder is still set and is removed then.
        TearDown();
        folder.clear();
    }
}

// Two answers with status 402 are told apart by their body: INSUFFICIENT_CREDITS means the user
// has no credits, while another message is reported as a plain generation failure.
TEST_F(AiCredits, TheFunctionsRefusalForCreditsIsTheNoCreditsFailure)
{
    FakeGenerativeEndpoint model;
    const std::unique_ptr<LocalBackend> backend = backendThatCharges(model);
    signIn(*backend, 3);
    // The program's own check passes; the function finds no credit (another window spent it).
    FakeGenerativeEndpoint function;
    // `function` now answers in place of the backend's generate function, so the test decides what
    // comes back; `model` is only needed to fill the backend's environment.
    function.installIn(*backend);
    // Added after installIn, which the first test uses to get a backend without this row. With the
    // row back, the program checks the balance and leaves the charging to the other side.
    backend->send("POST", QStringLiteral("/rest/v1/Important"),
                  Json{{"name", "creditsCharged"}, {"value", "server"}}, backend->serviceKey());
    AiCodeService service(client);
    service.setProject(name);
    // Known content on disk, so that the read below can show that neither refused call touched the
    // project.
    await(CodeApplier::saveFiles(folder, ResponseParser::parse(kPaidAnswer)));
    const QByteArray refusal = R"({"error":{"code":402,"message":"INSUFFICIENT_CREDITS"}})";

    ConsoleCapture console;
    function.server().enqueue(CannedResponse::json(402, refusal));
    EXPECT_THROW(await(service.generateApp(QStringLiteral("an app"))), InsufficientCreditsFailure);
    function.server().enqueue(CannedResponse::json(402, refusal));
    EXPECT_THROW(await(service.updateApp(QStringLiteral("blue"))), InsufficientCreditsFailure);
    // The program's check saw 3 credits and let both calls through; neither refusal may lower the
    // balance.
    EXPECT_EQ(backend->storedCredits(userId), 3);
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/main.dart")),
              QStringLiteral("void main() {}"));

    // A model server's own 402 (the operator's account) is an ordinary failure.
    function.server().enqueue(
        CannedResponse::json(402, QByteArray(R"({"error":{"message":"Insufficient balance"}})")));
    // A try block and not EXPECT_THROW, since the message matters as well as the type. Handlers
    // are tried in order, so the credits failure has to stand before the general Failure.
    try {
        await(service.updateApp(QStringLiteral("blue")));
        ADD_FAILURE() << "accepted";
    } catch (const InsufficientCreditsFailure &) {
        ADD_FAILURE() << "taken for the user's credits";
    } catch (const Failure &failure) {
        EXPECT_TRUE(failure.message().startsWith(QLatin1String("Failed to generate code: ")));
    }
}

// The same rule seen from the command line, starting with 2 credits: generate leaves 1, solve
// leaves 1, update leaves 0, and the second update exits with 1 and leaves 0.
TEST_F(AiCredits, TheCommandLinePaysOneCreditPerGenerationAgainstTheLocalBackend)
{
    QuelvoCli quelvo;
    // Checked before signIn, so a skipped run has created no user and no project.
    if (!QuelvoCli::isBuilt())
        GTEST_SKIP() << "build the quelvo target first";
    FakeGenerativeEndpoint model;
    model.server().setFallback(FakeGenerativeEndpoint::answerResponse(kPaidAnswer));
    const std::unique_ptr<LocalBackend> backend = backendThatCharges(model);
    signIn(*backend, 2);
    quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend->baseUrl());
    quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend->anonKey());
    // The password is fed through standard input and must be the one signIn registered. The later
    // commands pass no credentials, so they depend on this login.
    ASSERT_EQ(quelvo({"login", "--email", email}, "secret-password-1\n").exitCode, 0);
    QTemporaryDir scratch;
    const QString description = scratch.filePath(QStringLiteral("d.txt"));
    writeUtf8FileAtomically(description, QStringLiteral("an app"));
    const QString error = scratch.filePath(QStringLiteral("e.txt"));
    writeUtf8FileAtomically(error, QStringLiteral("boom"));

    struct Step
    {
        QStringList arguments;
        int exitCode;
        qint64 creditsAfter;
    };
    const Step steps[] = {
        {{"generate", name, "--description-file", description}, 0, 1},
        {{"solve", name, "--error-file", error}, 0, 1},
        {{"update", name, "--description-file", description}, 0, 0},
        {{"update", name, "--description-file", description}, 1, 0},
    };
    // Marks the end of the log so far, so that only what the four commands cause is searched
    // below.
    const qsizetype logBefore = backend->log().size();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.arguments.join(u' ').toStdString());
        const CliRun run = quelvo(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode) << run.err.toStdString();
        EXPECT_EQ(backend->storedCredits(userId), step.creditsAfter);
    }
    // Three requests for four commands: the last update is refused before the model is asked.
    EXPECT_EQ(model.generateRequests().size(), 3u);
    // The function took each credit: the command never wrote the balance itself.
    const QByteArray log = backend->log().mid(logBefore);
    // A deduction by the program would show up as a PATCH on the profiles table.
    EXPECT_FALSE(log.contains("PATCH /rest/v1/profiles")) << log.constData();
}

// A refused free call has a failure type of its own: the user still has 3 credits, so reporting a
// want of credits would mislead. The service is checked first, then the command line.
TEST_F(AiCredits, AFreeCallRefusedByTheFunctionIsShownAsItsMessage)
{
    // This has to match the backend's wording to the letter, because it is compared whole with the
    // failure's text and then searched for in the command's error output.
    const QString message = QStringLiteral("The free repairs that come with your paid changes are "
                                           "used up; an update costs one credit");
    FakeGenerativeEndpoint model;
    model.server().setFallback(FakeGenerativeEndpoint::answerResponse(kPaidAnswer));
    const std::unique_ptr<LocalBackend> backend = backendThatCharges(model);
    // Credits, but no paid change yet: no free repair comes with it.
    signIn(*backend, 3);
    AiCodeService service(client);
    service.setProject(name);
    await(CodeApplier::saveFiles(folder, ResponseParser::parse(kPaidAnswer)));

    ConsoleCapture console;
    // Kept as functions, so add-backend is only sent once the refusal of solve has been judged.
    const std::function<QCoro::Task<GeneratedCode>()> freeOperations[] = {
        [&] { return service.solveError(QStringLiteral("boom")); },
        [&] {
            return service.addBackend(QStringLiteral("https://x.supabase.co"),
                                      QStringLiteral("anon"));
        },
    };
    for (const auto &operation : freeOperations) {
        try {
            await(operation());
            ADD_FAILURE() << "accepted";
        } catch (const InsufficientCreditsFailure &) {
            ADD_FAILURE() << "taken for a want of credits";
        } catch (const FreeCallsUsedUpFailure &failure) {
            // Equality and not a search: a prefix such as "Failed to generate code: " would fail
            // here.
            EXPECT_EQ(failure.toString(), message);
            // Not the app's code: no repair loop sends it to the model.
            EXPECT_EQ(failure.kind(), FailureKind::Environment);
        }
    }
    // The refusal comes before any model call, and it costs nothing.
    EXPECT_TRUE(model.generateRequests().empty());
    EXPECT_EQ(backend->storedCredits(userId), 3);

    // The command line shows the message as it stands.
    QuelvoCli quelvo;
    // The checks above have already run at this point; a failure among them still fails the test
    // in spite of the skip.
    if (!QuelvoCli::isBuilt())
        GTEST_SKIP() << "build the quelvo target first";
    quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend->baseUrl());
    quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend->anonKey());
    ASSERT_EQ(quelvo({"login", "--email", email}, "secret-password-1\n").exitCode, 0);
    QTemporaryDir scratch;
    const QString error = scratch.filePath(QStringLiteral("e.txt"));
    writeUtf8FileAtomically(error, QStringLiteral("boom"));
    const CliRun run = quelvo({"solve", name, "--error-file", error});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
    // Neither the raw error code nor the generic prefix may surround the message.
    EXPECT_FALSE(run.err.contains(QLatin1String("INSUFFICIENT_CREDITS")));
    EXPECT_FALSE(run.err.contains(QLatin1String("Failed to generate code")));
    EXPECT_TRUE(model.generateRequests().empty());
}

TEST_F(AiCredits, TheWorkspaceReadsTheBalanceAgainAfterAStoppedOrFailedUpdate)
{
    FakeGenerativeEndpoint model;
    const std::unique_ptr<LocalBackend> backend = backendThatCharges(model);
    signIn(*backend, 3);
    await(CodeApplier::saveFiles(folder, ResponseParser::parse(kPaidAnswer)));
    // The session works on the same project and client as the fixture. The balance is read once
    // and asserted to be 3, so the later checks start from a known value.
    WorkspaceSession session(name, client);
    session.bind();
    await(session.refreshCredits());
    ASSERT_EQ(session.credits(), 3);
    session.setPromptText(QStringLiteral("Make it blue"));
    ConsoleCapture console;

    // Stopped while the model works: the backend gives the credit back, and the panel shows it.
    CannedResponse slow = FakeGenerativeEndpoint::answerResponse(kPaidAnswer);
    // Long enough that the request is still open when stop() runs; a prompt answer could complete
    // the update first.
    slow.delay = std::chrono::seconds(20);
    model.server().enqueue(slow);
    // The stop is tied to the arrival of the request at the model and not to a timer, so it cannot
    // come before the model was reached. With the session as context object, the connection also
    // ends with the session.
    const QMetaObject::Connection stopOnRequest =
        QObject::connect(&model.server(), &RecordingServer::requestReceived, &session,
                         [&session] { session.stop(); });
    const OperationOutcome stopped = await(session.updateApp());
    // Without this the second update would be stopped by its own request and end as Stopped, not
    // Failed.
    QObject::disconnect(stopOnRequest);
    EXPECT_EQ(stopped.status, OperationOutcome::Status::Stopped);
    EXPECT_EQ(backend->storedCredits(userId), 3);
    EXPECT_EQ(session.credits(), 3);

    // A failed update is read again as well (the balance changed meanwhile elsewhere).
    backend->setProfile(userId, Json{{"credits", 7}});
    model.server().enqueue(
        CannedResponse::json(500, QByteArray(R"({"error":{"code":500,"message":"internal"}})")));
    const OperationOutcome failed = await(session.updateApp());
    EXPECT_EQ(failed.status, OperationOutcome::Status::Failed);
    // The failed update leaves the stored balance at 7, so it costs nothing in the end.
    EXPECT_EQ(backend->storedCredits(userId), 7);
    EXPECT_EQ(session.credits(), 7);
}
