// `quelvo parse`, `quelvo prompt` and the AI operations as a user calls them: standard output
// holds only the result, the console lines go to standard error.

#include "ai/code_applier.h"
#include "ai/prompt_builder.h"
#include "ai/response_parser.h"

#include "core/files.h"
#include "projects/project_store.h"
#include "support/console_capture.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the built quelvo program and compares its exit code, standard output and standard error
// with what the same parser and prompt builder return inside the test. Input reaches the program
// as scratch files, standard input or options, and project folders are shared with it through
// ProjectStore paths. The operations test also passes the backend's address and key through the
// environment and must log in first, because the later runs are given no credentials.
class AiCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so a tree without the program reports
        // skipped tests, not failed ones.
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
    }

    QString scratchFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = scratch.filePath(name);
        writeFileAtomically(path, bytes);
        return path;
    }

    QuelvoCli quelvo;
    // GoogleTest makes a new fixture object for each test and QTemporaryDir deletes its folder on
    // destruction, so input files do not carry over between tests.
    QTemporaryDir scratch;
};

TEST_F(AiCli, ParsePrintsTheRecordAndLogsToStandardError)
{
    // The empty entry between the commas has to be dropped: "[http, , provider]" becomes http and
    // provider. The file name loses its "lib/" and the code fence disappears.
    const QByteArray answer =
        "```dart\n// File: lib/main.dart\nvoid main() {}\n// Dependencies: [http, , provider]\n```";
    QString expectedConsole;
    QString expectedJson;
    {
        // The capture lives only in this block, so the expected console text holds just the lines
        // of this one parse call.
        ConsoleCapture console;
        expectedJson = ResponseParser::parse(QString::fromUtf8(answer)).toJsonText();
        expectedConsole = console.text();
    }
    const CliRun fromFile = quelvo({"parse", scratchFile(QStringLiteral("answer.txt"), answer)});
    // With no file argument the answer is read from standard input; both ways must give identical
    // results.
    const CliRun fromInput = quelvo({"parse"}, answer);
    for (const CliRun &run : {fromFile, fromInput}) {
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, expectedJson + u'\n');
        EXPECT_EQ(run.err, expectedConsole);
    }
    // The comparisons above would also pass if the program and the parser were wrong in the same
    // way, so the record is pinned down literally too.
    EXPECT_EQ(
        expectedJson,
        QStringLiteral(
            R"({"Code":[{"filename":"main.dart","code":"void main() {}"}],"Dependencies":["http","provider"],"Instruction":"Parsed from single API response"})"));
}

TEST_F(AiCli, PromptPrintsTheExactText)
{
    // The line break style, the quotes and the braces, which a template could mistake for a
    // placeholder, must come through unchanged. The output is compared without an extra newline,
    // unlike that of parse.
    const QByteArray description = "A to-do app\r\nwith \"quotes\" and {catalogue}\n";
    const CliRun generation = quelvo({"prompt", "generation", "--description-file",
                                      scratchFile(QStringLiteral("d.txt"), description)});
    EXPECT_EQ(generation.exitCode, 0);
    EXPECT_EQ(generation.out, PromptBuilder::generationPrompt(QString::fromUtf8(description)));

    const QString name = QStringLiteral("cli_prompt");
    const QString folder = ProjectStore::projectPath(name);
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/main.dart"),
                            QStringLiteral("void main() {}\n"));
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/a.dart"), QStringLiteral("class A {}\n"));
    // Read after both files are written; the three runs below must embed exactly this state of the
    // project.
    const QString current = await(CodeApplier::currentCode(folder)).toJsonText();

    const CliRun update = quelvo({"prompt", "update", "--project", name, "--description-file",
                                  scratchFile(QStringLiteral("d.txt"), description)});
    EXPECT_EQ(update.out, PromptBuilder::updatePrompt(current, QString::fromUtf8(description)));
    const CliRun solve = quelvo({"prompt", "solve", "--project", name, "--error-file",
                                 scratchFile(QStringLiteral("e.txt"), "Error: x\n")});
    EXPECT_EQ(solve.out, PromptBuilder::solvePrompt(QStringLiteral("Error: x\n"), current));
    // The blanks and the tab around the two values are expected to be trimmed. The builder takes
    // the key before the URL, the reverse of the order used here.
    const CliRun backend = quelvo({"prompt", "add-backend", "--project", name, "--url",
                                   " https://x.supabase.co ", "--anon-key", "\tkey-1 "});
    EXPECT_EQ(backend.out,
              PromptBuilder::addBackendPrompt(current, QStringLiteral("key-1"),
                                              QStringLiteral("https://x.supabase.co")));

    // Exit code 2 stands for a call that cannot be carried out as written: an unknown kind of
    // prompt, missing options, a project name containing a path. An operation that starts and then
    // fails exits with 1.
    EXPECT_EQ(quelvo({"prompt", "poem"}).exitCode, 2);
    EXPECT_EQ(quelvo({"prompt", "update"}).exitCode, 2);
    EXPECT_EQ(quelvo({"prompt", "solve", "--project", "../elsewhere"}).exitCode, 2);
    // The project lies in the project store and not in the scratch folder, so it has to be removed
    // by hand.
    QDir(folder).removeRecursively();
}

TEST_F(AiCli, OperationsRunAgainstTheConfiguredBackend)
{
    LocalBackend backend;
    FakeGenerativeEndpoint endpoint;
    FakeSdk sdk;
    const Json session =
        backend.createUser(QStringLiteral("cli@example.com"), QStringLiteral("secret-password-1"));
    ASSERT_TRUE(session.is_object());
    endpoint.installIn(backend);
    quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
    quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
    // The password is passed on standard input, not as an argument. The session this run leaves
    // behind is what the solve and generate runs depend on.
    const CliRun login = quelvo({"login", "--email", "cli@example.com"}, "secret-password-1\n");
    ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();

    const QString name = QStringLiteral("cli_ops");
    const QString folder = ProjectStore::projectPath(name);
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/main.dart"),
                            QStringLiteral("void main() {}\n"));
    writeUtf8FileAtomically(
        folder + QStringLiteral("/pubspec.yaml"),
        QStringLiteral("name: cli_ops\ndependencies:\n  flutter:\n    sdk: flutter\n"));

    // The answer names one file and one dependency, so the run has to rewrite main.dart, extend
    // pubspec.yaml and fetch packages once.
    endpoint.answer(
        QStringLiteral("// File: main.dart\nvoid main() { run(); }\n// Dependencies: [http]"));
    const CliRun solve =
        quelvo({"solve", name, "--error-file", scratchFile(QStringLiteral("e.txt"), "boom")});
    ASSERT_EQ(solve.exitCode, 0) << solve.err.toStdString();
    // The workspace's result: the files the fix wrote, not their code.
    EXPECT_TRUE(solve.out.endsWith(QStringLiteral("\nChanged lib/main.dart (1 line)\n")));
    EXPECT_EQ(solve.err,
              QStringLiteral("\n> Running Solve Error...\nChanged lib/main.dart (1 line)\n"));
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/main.dart")),
              QStringLiteral("void main() { run(); }"));
    EXPECT_EQ(
        readUtf8File(folder + QStringLiteral("/api_response.txt")),
        QStringLiteral("// File: main.dart\nvoid main() { run(); }\n// Dependencies: [http]"));
    // The dependency is added at the end of the existing section, without a version.
    EXPECT_TRUE(readUtf8File(folder + QStringLiteral("/pubspec.yaml"))
                    .endsWith(QLatin1String("\n  http:")));
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter pub get")});
    EXPECT_FALSE(solve.err.contains(FakeGenerativeEndpoint::key()));

    // The reply's body has to show up on standard error inside the nested exception text, while
    // standard output stays empty so that a script never takes a failure for a result.
    endpoint.server().enqueue(CannedResponse::json(500, QByteArray("{\"error\":\"down\"}")));
    const CliRun failed =
        quelvo({"generate", name, "--description-file", scratchFile(QStringLiteral("d.txt"), "x")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.isEmpty());
    EXPECT_TRUE(failed.err.endsWith("Exception: Failed to generate code: Exception: API request "
                                    "failed: {\"error\":\"down\"}\n"))
        << failed.err.toStdString();
    QDir(folder).removeRecursively();
}

} // namespace
