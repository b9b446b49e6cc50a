// The workspace from the command line: `quelvo run --auto-solve` repairing a run through the
// model, the failures of build and tools without it, and `quelvo files`.
#include "core/files.h"
#include "core/text.h"
#include "support/fake_generative_endpoint.h"
#include "support/git_command.h"
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "toolchain/run_device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kFixedMain = QStringLiteral("import 'package:flutter/material.dart';\n"
                                          "void main() => runApp(const Text('fixed'));\n");

// The fixture logs in before each test body, so tests start with a signed-in user. Members are
// destroyed in reverse order: quelvo and the endpoint go before the backend they were set up with.
class WorkspaceCli : public StarterProjectTest
{
protected:
    void SetUp() override
    {
        // A skip or a fatal assertion in SetUp keeps GoogleTest from running the test body, so no
        // test meets a half-prepared fixture.
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
        // The address and password have to match the login below, which signs in as this same
        // user.
        const Json user = backend.createUser(QStringLiteral("cli-ws@example.com"),
                                             QStringLiteral("secret-password-1"));
        // The next line reads the id out of nested objects, so a reply of another shape has to
        // stop here.
        ASSERT_TRUE(user.is_object());
        userId = toQString(user["user"]["id"].get<std::string>());
        endpoint.installIn(backend);
        // Both variables are set before the first command, because login itself already has to
        // reach this backend and not another one.
        quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
        quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
        // The password goes in through standard input, not as an argument. The line break ends the
        // line that login reads.
        const CliRun login =
            quelvo({"login", "--email", "cli-ws@example.com"}, "secret-password-1\n");
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    }

    // Queues one answer in the form the model gives: a fenced Dart block whose first line names
    // the file. "main.dart" there ends up as lib/main.dart in the project. One call serves one
    // request, so a test that expects four prompts calls this four times.
    void answerFix()
    {
        endpoint.answer(QStringLiteral("```dart\n// File: main.dart\n") + kFixedMain +
                        QStringLiteral("```"));
    }
    // Picks the SDK's recorded command lines by substring, so "flutter run -d chrome" counts
    // whatever the device. The list covers the whole test, failed runs included.
    QStringList runCalls() const
    {
        return sdk.commandLines().filter(QStringLiteral("flutter run"));
    }
    // Reads the backend's running counter. Tests compare it with a value taken earlier instead of
    // assuming that it starts at zero.
    qint64 appBuilds() const { return backend.analyticsValue(QStringLiteral("appBuild")); }

    LocalBackend backend;
    FakeGenerativeEndpoint endpoint;
    QuelvoCli quelvo;
    QString userId;
    // Labels, command and success line differ between platforms, so expected texts are put
    // together from this device instead of being written out for one system.
    const RunDevice desktop = runDevices().first();
};

TEST_F(WorkspaceCli, RunWithAutoSolveRepairsTheProjectAndRunsItAgain)
{
    // The stand-in refuses to run without lib/main.dart; the model's fix brings it back. The
    // project keeps other code, which solving needs.
    writeUtf8FileAtomically(file(QStringLiteral("lib/home.dart")),
                            QStringLiteral("class Home {}\n"));
    // The assertion matters: with the file still there the first run would succeed and nothing
    // would be left to solve.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("lib/main.dart"))));
    answerFix();

    const CliRun run = quelvo({"run", name, "--device", desktop.id, "--auto-solve"});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The exact start of the error stream, from the first run through attempt 1 of 4 to the second
    // run's heading. It fixes the order: the failure is shown, then the fix is reported, then the
    // app runs again.
    const QString head = QStringLiteral("\n> Running ") + desktop.operationLabel +
                         QStringLiteral("...\n\n> Solving error... (Attempt 1/4)\n"
                                        "> Solving: Exception: ") +
                         desktop.failureLabel +
                         QStringLiteral(":\n> Fix applied, re-running app...\n\n> Running ") +
                         desktop.operationLabel + QStringLiteral("...\n");
    EXPECT_TRUE(run.err.startsWith(head)) << run.err.toStdString();
    // The success line closes both streams: the error stream carries the progress, and standard
    // output carries the result for whoever reads only that.
    EXPECT_TRUE(run.err.endsWith(desktop.successLine + u'\n')) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(desktop.successLine + u'\n')) << run.out.toStdString();
    // Fatal, because the next check indexes the first prompt.
    ASSERT_EQ(endpoint.prompts().size(), 1);
    // The model gets the failure with its command, exit code and error text, not just the label,
    // so it can tell that lib/main.dart is what is missing.
    EXPECT_TRUE(endpoint.prompts()[0].contains(
        QStringLiteral("Exception: ") + desktop.failureLabel + QStringLiteral(":\nCommand: ") +
        desktop.command +
        QStringLiteral("\nExit code: 1\nStderr: Target file \"lib/main.dart\" not found.")))
        << endpoint.prompts()[0].toStdString();
    EXPECT_TRUE(readUtf8File(file(QStringLiteral("lib/main.dart")))
                    .contains(QLatin1String("Text('fixed')")));
    // One failed run and one after the fix. A third would mean that a success was run again.
    EXPECT_EQ(runCalls().size(), 2);
    // The model's key must not leak into what the user sees, not even while solving errors.
    EXPECT_FALSE(run.err.contains(FakeGenerativeEndpoint::key()));
}

TEST_F(WorkspaceCli, RunWithAutoSolveGivesUpAfterTheFifthFailure)
{
    // This failure stays in force for every run, whatever the model's fix wrote, so the attempts
    // are bound to be used up.
    sdk.failOn(QStringLiteral("run"), 1, QStringLiteral("boom"));
    // One answer for each allowed attempt. The fifth failure must not ask again, so no fifth
    // answer is queued.
    for (int attempt = 0; attempt < 4; ++attempt)
        answerFix();

    const CliRun run = quelvo({"run", name, "--device", "chrome", "--auto-solve"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.out.contains(QLatin1String("App running on")));
    // Run 1 fails and leads to attempt 1, whose fix leads to run 2, and so on. Attempt 4 leads to
    // run 5, whose failure ends the command: five runs, four prompts.
    EXPECT_EQ(run.err.count(QLatin1String("\n> Running Run on Chrome...\n")), 5);
    EXPECT_TRUE(run.err.contains(QLatin1String("(Attempt 4/4)")));
    // The last failure is printed in full at the very end, so giving up still leaves the user with
    // the command, the exit code and the tool's own message.
    EXPECT_TRUE(run.err.endsWith(QStringLiteral(
        "\n> Error:\nException: Failed to run app on Chrome:\nCommand: flutter run -d chrome\n"
        "Exit code: 1\nStderr: boom\n\n")))
        << run.err.toStdString();
    EXPECT_EQ(runCalls().size(), 5);
    EXPECT_EQ(endpoint.prompts().size(), 4);
}

TEST_F(WorkspaceCli, ABuildIsCountedOnlyWhenItSucceedsAndFailuresEndTheCommand)
{
    // The counter is read before the failing build, so both checks below measure from the same
    // point.
    const qint64 before = appBuilds();
    sdk.failOn(QStringLiteral("build"));
    CliRun run = quelvo({"build", name, "apk"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(
        run.err.startsWith(QLatin1String("\n> Running Build...\nException: Build failed:\n")))
        << run.err.toStdString();
    EXPECT_EQ(appBuilds(), before);
    // Without --auto-solve a failed build ends the command at once and the model hears nothing of
    // it.
    EXPECT_TRUE(endpoint.prompts().isEmpty());

    // The failure set above would otherwise hit this build too.
    sdk.stopFailing();
    run = quelvo({"build", name, "apk"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(appBuilds(), before + 1);

    // A tool's failure with --auto-solve goes to the model; with no run before, nothing runs.
    answerFix();
    // With the manifest in place the tool succeeds and leaves the queued answer unused. It is
    // still waiting for the second call, which fails for lack of the manifest.
    run = quelvo({"tool", name, "manual-permission", "android.permission.CAMERA", "--auto-solve"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("android/app/src/main/AndroidManifest.xml"))));
    run = quelvo({"tool", name, "manual-permission", "android.permission.CAMERA", "--auto-solve"});
    // The exit code stays 1 although a fix was written: the tool itself failed, and no run has
    // shown that the fix helps.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(QLatin1String("> Fix applied: run the app to check it\n")))
        << run.err.toStdString();
    EXPECT_TRUE(runCalls().isEmpty());
}

// What the user typed and what the machine lacks are shown at once with what to do; the model,
// which could only rewrite working code, never sees them. The code's own failure still goes there.
TEST_F(WorkspaceCli, InputAndMachineFailuresAreShownAndNeverSentToTheModel)
{
    // Flutter's own wording, completed with this platform's device id. The "no device" row prints
    // it on standard output, which shows that this stream is searched for machine failures too.
    const QString noDevice =
        QStringLiteral("No supported devices found with name or id matching '") + desktop.id +
        QStringLiteral("'.\n");
    struct Case
    {
        const char *name;
        QStringList arguments;
        // Standard input for the command. Only the keystore row needs it, for the password.
        QByteArray input;
        // The stand-in's failure: the command, its standard output; none for no failure.
        QString failing;
        QString output;
        QString shown;
    };
    const Case cases[] = {
        {"package id",
         {"tool", name, "package", "Not An Id", "--auto-solve"},
         {},
         {},
         {},
         QStringLiteral("> Error: Exception: Invalid package name format: Not An Id\n")},
        {"version",
         {"tool", name, "version", "--set", "1.x", "--build", "2", "--auto-solve"},
         {},
         {},
         {},
         QStringLiteral("> Error: Exception: Invalid version format: 1.x")},
        {"keystore password",
         {"tool", name, "signing", "--alias", "upload", "--auto-solve"},
         "12345\n",
         {},
         {},
         QStringLiteral("> Error: Exception: Password must be at least 6 characters long\n")},
        {"manual permission",
         {"tool", name, "manual-permission", "camera", "--auto-solve"},
         {},
         {},
         {},
         QStringLiteral("> Error: Exception: Not a permission name: camera (a permission name "
                        "looks like android.permission.CAMERA or com.vendor.permission.NAME)")},
        {"empty manual permission",
         {"tool", name, "manual-permission", "", "--auto-solve"},
         {},
         {},
         {},
         QStringLiteral("> Error: Exception: Enter a permission name")},
        {"app name",
         {"tool", name, "app-name", "My=App", "--auto-solve"},
         {},
         {},
         {},
         QStringLiteral("> Error: Exception: App name cannot hold \"=\"")},
        {"no device",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         {},
         QStringLiteral("flutter run"),
         noDevice,
         QStringLiteral("> Error: Exception: ") + desktop.failureLabel +
             QStringLiteral(": this computer has no such device.")},
        {"no Android SDK",
         {"build", name, "apk", "--auto-solve"},
         {},
         QStringLiteral("build apk"),
         QStringLiteral("No Android SDK found. Try setting the ANDROID_HOME environment "
                        "variable.\n"),
         QStringLiteral("> Error: Exception: Build failed: the Android SDK is needed.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a failure has to clear the one set before it, or its result would depend
        // on the order of the rows.
        if (c.failing.isEmpty())
            sdk.stopFailing();
        else
            sdk.failOn(c.failing, 1, QString(), c.output);
        const CliRun run = quelvo(c.arguments, c.input);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
        // "Solving" occurs in both the attempt line and the line that repeats the error, so this
        // one word rules out both.
        EXPECT_FALSE(run.err.contains(QLatin1String("Solving"))) << run.err.toStdString();
        // Prompts are kept across the loop, so the check covers this row and the ones before it.
        EXPECT_TRUE(endpoint.prompts().isEmpty());
    }

    // A compile error printed on standard output only reaches the model with that output.
    sdk.failOn(QStringLiteral("build apk"), 1, QString(),
               QStringLiteral("lib/main.dart:3:1: Error: Expected ';' after this.\n"));
    // The command is the same "build apk" as in the last row, but the text is now a compile error.
    // The text the tool prints decides who gets the failure, not the command that failed.
    answerFix();
    const CliRun run = quelvo({"build", name, "apk", "--auto-solve"});
    // Exactly one prompt in the whole test: the rows above added none, and this build adds one.
    ASSERT_EQ(endpoint.prompts().size(), 1) << run.err.toStdString();
    // The error stream was empty, so "Stderr: " is followed by nothing and the standard output
    // comes under its own "Output:" heading. Without that part the model would see a failure with
    // no reason.
    EXPECT_TRUE(endpoint.prompts()[0].contains(
        QLatin1String("Stderr: \nOutput:\nlib/main.dart:3:1: Error: Expected ';' after this.\n")))
        << endpoint.prompts()[0].toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("> Solving: Exception: Build failed:\n")))
        << run.err.toStdString();
}

// What the machine lacks, as the SDK and its tools say it (the texts of toolchain's machine
// failure table): shown with what to do, with --auto-solve too, and the model is never asked.
TEST_F(WorkspaceCli, MachineFailuresAreShownWithWhatToDoAndNeverSentToTheModel)
{
    // The icon row needs an image path that exists to get as far as "pub add". The three letters
    // inside are no real picture, which does not matter because the package step fails first.
    const QString logo = file(QStringLiteral("logo.png"));
    writeUtf8FileAtomically(logo, QStringLiteral("png"));
    // Error stream and standard output are kept apart because the tools split their messages. In
    // the Gradle and CMake rows the first line is on one stream and the detail on the other.
    struct Case
    {
        const char *name;
        QStringList arguments;
        QString failing;
        // What the SDK's process returns, not what quelvo returns: the pub row fails with 69, yet
        // the command is expected to end with 1 as in the other rows.
        int exitCode;
        QString err;
        QString out;
        QString shown;
    };
    const QString build = QStringLiteral("Build failed: ");
    const Case cases[] = {
        {"no command-line tools",
         {"build", name, "appbundle", "--auto-solve"},
         QStringLiteral("build appbundle"),
         1,
         QStringLiteral("Release app bundle failed to strip debug symbols from native libraries. "
                        "Please run flutter doctor and ensure all Android toolchain requirements "
                        "are met.\n"),
         {},
         build + QStringLiteral("the Android SDK's command-line tools are missing.")},
        {"licences",
         {"build", name, "apk", "--auto-solve"},
         QStringLiteral("build apk"),
         1,
         QStringLiteral("You have not accepted the license agreements of the following SDK "
                        "components:\n[Android SDK Platform 34].\n"),
         {},
         build + QStringLiteral("the Android SDK licences are not accepted.")},
        {"Gradle offline",
         {"build", name, "apk", "--auto-solve"},
         QStringLiteral("build apk"),
         1,
         QStringLiteral("Gradle threw an error while downloading artifacts from the network.\n"),
         QStringLiteral("> Could not get resource 'https://repo.maven.apache.org/a.pom'.\n"),
         build + QStringLiteral("Gradle could not download what the build needs.")},
        {"Java",
         {"build", name, "apk", "--auto-solve"},
         QStringLiteral("build apk"),
         1,
         QStringLiteral("Android Gradle plugin requires Java 17 to run. You are currently using "
                        "Java 11.\n"),
         {},
         build + QStringLiteral("the Java that Gradle runs on does not suit")},
        {"non-ASCII path",
         {"build", name, "apk", "--auto-solve"},
         QStringLiteral("build apk"),
         1,
         QStringLiteral("Your project path contains non-ASCII characters. This will most likely "
                        "cause the build to fail on Windows.\n"),
         {},
         build + QStringLiteral("the Android build cannot work in a folder")},
        {"no Chrome",
         {"run", name, "--device", "chrome", "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         {},
         QStringLiteral("No supported devices found with name or id matching 'chrome'.\n"),
         QStringLiteral("install Chrome or set CHROME_EXECUTABLE")},
        {"no CMake",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         QStringLiteral("CMake is required for Linux development.\nIt is likely available from "
                        "your distribution (e.g.: apt install cmake), or can be downloaded from "
                        "https://cmake.org/download/\n"),
         {},
         QStringLiteral("CMake is needed to build for Linux.")},
        {"no ninja",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         QStringLiteral("ninja not found. Run 'flutter doctor' for more information.\n"),
         {},
         QStringLiteral("ninja is needed to build for Linux.")},
        {"no build files",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         QStringLiteral("Unable to generate build files\n"),
         QStringLiteral("CMake Error: gtk+-3.0 not found\n"),
         QStringLiteral("CMake could not set up the native build")},
        {"no symlinks",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         QStringLiteral("Building with plugins requires symlink support.\n\nPlease enable "
                        "Developer Mode in your system settings.\n"),
         {},
         QStringLiteral("Windows needs Developer Mode")},
        {"no development device",
         {"run", name, "--device", desktop.id, "--auto-solve"},
         QStringLiteral("flutter run"),
         1,
         QStringLiteral("Unable to locate a development device; please run 'flutter doctor' for "
                        "information about installing additional components.\n"),
         {},
         QStringLiteral("Flutter finds no toolchain")},
        {"pub offline",
         {"tool", name, "icon", logo, "--auto-solve"},
         QStringLiteral("pub add"),
         69,
         QStringLiteral("Got socket error trying to find package icons_launcher at "
                        "https://pub.dev.\n"),
         QStringLiteral("Resolving dependencies...\n"),
         QStringLiteral("pub could not reach the package server.")},
    };
    // Each row sets a failure of its own, which takes the place of the last one, so nothing has to
    // be cleared in between. No answer is queued for the model in this test.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sdk.failOn(c.failing, c.exitCode, c.err, c.out);
        const CliRun run = quelvo(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        // Only a telling part of the advice is compared, so the rest of its wording can change
        // without breaking the row.
        EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("Solving"))) << run.err.toStdString();
        EXPECT_TRUE(endpoint.prompts().isEmpty());
    }
}

TEST_F(WorkspaceCli, FilesPrintsTheTreeAndCreatesAndDeletes)
{
    // "new" takes a name relative to lib, so widgets/card.dart becomes lib/widgets/card.dart. The
    // missing widgets folder is made on the way.
    CliRun run = quelvo({"files", name, "new", "widgets/card.dart"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(
        QLatin1String("\n> Creating new file: widgets/card.dart\n> File created successfully\n")));
    EXPECT_EQ(readUtf8File(file(QStringLiteral("lib/widgets/card.dart"))),
              QStringLiteral("import 'package:flutter/material.dart';\n\n// Your code here\n"));

    // The same name again must be refused and not overwrite a file the user may have edited.
    run = quelvo({"files", name, "new", "widgets/card.dart"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(QLatin1String("> Error: Exception: File already exists\n")));

    run = quelvo({"files", name, "tree"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Splitting without trimming keeps the indentation, two spaces for each level, so card.dart
    // stands four spaces in, below lib/ and widgets/.
    const QStringList lines = run.out.split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("lib/")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  widgets/")));
    EXPECT_TRUE(lines.contains(QStringLiteral("    card.dart")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  main.dart")));
    // Folders come before files: by name alone main.dart would stand above widgets. The checks
    // above rule out an index of -1, which would satisfy the comparison for a missing folder.
    EXPECT_LT(lines.indexOf(QStringLiteral("  widgets/")),
              lines.indexOf(QStringLiteral("  main.dart")));
    EXPECT_FALSE(run.out.contains(QLatin1String(".dart_tool")));

    // Unlike "new", "delete" takes the path from the project folder, with lib/ in front.
    run = quelvo({"files", name, "delete", "lib/widgets/card.dart"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(
        QLatin1String("\n> Deleting file: lib/widgets/card.dart\n> File deleted successfully\n")));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("lib/widgets/card.dart"))));
    // This path leaves the project and comes back to a file that does exist in it. It is refused
    // all the same, and the file survives.
    run = quelvo({"files", name, "delete", "../" + name + "/pubspec.yaml"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("pubspec.yaml"))));
    // An unknown action is a mistake in the call and gives 2, while a valid call that fails gives
    // 1.
    EXPECT_EQ(quelvo({"files", name, "rename"}).exitCode, 2);
}

TEST_F(WorkspaceCli, UndoRestoresTheFilesBeforeAnUpdateOrAToolAndLeavesTheProjectsGitAlone)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    GitCommand::initCommitted(folder);
    // The state of the project's own repository, to be compared after each undo. Undo keeps its
    // history without a trace in here.
    auto gitBefore = GitCommand::filesUnder(folder + QStringLiteral("/.git"));
    const QString mainBefore = readUtf8File(file(QStringLiteral("lib/main.dart")));
    const QString pubspecBefore = readUtf8File(file(QStringLiteral("pubspec.yaml")));

    // Written after the commit and inside the project, so git lists it as untracked further down.
    writeUtf8FileAtomically(file(QStringLiteral("description.txt")), QStringLiteral("Fix it"));
    answerFix();
    CliRun run = quelvo({"update", name, "--description-file", file("description.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Fatal, because undoing an update that changed nothing would pass the checks below without
    // proving anything.
    ASSERT_TRUE(readUtf8File(file(QStringLiteral("lib/main.dart")))
                    .contains(QLatin1String("Text('fixed')")));

    // Without an id the latest snapshot is restored, here the one taken before the update.
    run = quelvo({"undo", name});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(QLatin1String("\n> Running Restore...\n")))
        << run.err.toStdString();
    EXPECT_TRUE(
        run.out.startsWith(QLatin1String("Restored the files as they were before Update App (")))
        << run.out.toStdString();
    EXPECT_EQ(readUtf8File(file(QStringLiteral("lib/main.dart"))), mainBefore);
    // Compared before git itself is called, since the status command below may rewrite the index.
    EXPECT_TRUE(GitCommand::filesUnder(folder + QStringLiteral("/.git")) == gitBefore);
    // The untracked description is the only difference from the commit: main.dart is back and the
    // logged answer of the model is gone.
    EXPECT_EQ(GitCommand::run(folder, {QStringLiteral("status"), QStringLiteral("--porcelain")}),
              QStringLiteral("?? description.txt\n"));
    // git's status refreshed its own index.
    gitBefore = GitCommand::filesUnder(folder + QStringLiteral("/.git"));

    run = quelvo({"tool", name, "version", "--set", "2.0.0", "--build", "7"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Makes sure that the tool really changed the version, so the second undo has something to
    // bring back.
    ASSERT_NE(readUtf8File(file(QStringLiteral("pubspec.yaml"))), pubspecBefore);

    run = quelvo({"history", name});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // One entry each for the update, the restore and the tool. The restore is recorded like any
    // other step, so it can be undone as well. Three lines are also needed for the indexing below.
    ASSERT_EQ(lines.size(), 3) << run.out.toStdString();
    // Newest first, so index 0 is the snapshot taken before the version tool ran.
    const QStringList labels{"Update Version", "Restore", "Update App"};
    // The update changed main.dart and logged the model's answer; the restore changed both
    // back; the tool's change is not recorded yet.
    const QStringList counts{"1 file changed", "2 files changed", "2 files changed"};
    // A line holds an id of at least seven hex digits, date and time, the label and the count. The
    // label is matched as briefly as possible so that the padding after "Restore" stays out of the
    // capture, and "files?" takes both "1 file" and "2 files".
    const QRegularExpression line(
        QStringLiteral("^([0-9a-f]{7,})  \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d  (.+?) *  (\\d+ "
                       "files? changed)$"));
    QStringList ids;
    for (int i = 0; i < 3; ++i) {
        const QRegularExpressionMatch match = line.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(match.captured(2), labels[i]);
        EXPECT_EQ(match.captured(3), counts[i]) << lines[i].toStdString();
        ids << match.captured(1);
    }

    // Going back to the newest entry by its id undoes the version change alone. main.dart stays as
    // the first undo left it, since it already had that content when the snapshot was made.
    run = quelvo({"undo", name, ids[0]});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readUtf8File(file(QStringLiteral("pubspec.yaml"))), pubspecBefore);
    EXPECT_EQ(readUtf8File(file(QStringLiteral("lib/main.dart"))), mainBefore);
    EXPECT_TRUE(GitCommand::filesUnder(folder + QStringLiteral("/.git")) == gitBefore);

    // Seven hex digits have the form of an id, so this gets as far as the search for a snapshot
    // and fails there.
    run = quelvo({"undo", name, "0000000"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("Exception: No snapshot with id 0000000")))
        << run.err.toStdString();
    // A missing project name and a surplus argument are wrong calls and give 2. The mistyped
    // project below is a well-formed call that fails, and gives 1.
    EXPECT_EQ(quelvo({"undo"}).exitCode, 2);
    EXPECT_EQ(quelvo({"history", name, "more"}).exitCode, 2);
    run = quelvo({"history", name + QStringLiteral("_typo")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("Project directory does not exist")))
        << run.err.toStdString();
}

} // namespace

TEST_F(WorkspaceCli, CtrlCEndsABuildWithItsChildrenAndExits130WithoutSolving)
{
    if (!QuelvoCli::canInterrupt())
        GTEST_SKIP() << "Wine delivers no console control events";
    sdk.setLongRun(60);
    // The interrupt is tied to the output and not to a timer, so it arrives when the build is
    // certainly under way, however slow the machine is.
    quelvo.interruptAt = QByteArray("Progress 3\n");
    QElapsedTimer clock;
    clock.start();
    const CliRun run = quelvo({"build", name, "apk", "--auto-solve"});
    // A generous limit that only tells a prompt stop from waiting for the long build to end.
    EXPECT_LT(clock.elapsed(), 20000);
    // By shell convention 130 is 128 plus 2, the number of SIGINT, so scripts can tell a stop from
    // a failed build.
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    // What the build printed before the stop stays in the terminal, above the stop's line.
    EXPECT_TRUE(run.err.startsWith(QLatin1String("\n> Running Build...\n")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("Progress 3\n"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith(QLatin1String("\n\n> Stopped by user\n")))
        << run.err.toStdString();
    // A stopped build must not count as a failure to repair, even with --auto-solve.
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    // The count shows that the build had really started both of its processes. Without it, an
    // empty list of survivors could just mean that nothing was ever started.
    const QList<qint64> processes = sdk.waitingProcessIds();
    EXPECT_EQ(processes.size(), 2);
    // A SIGKILL sent is not yet delivered: on a busy machine that takes a moment.
    EXPECT_TRUE(QTest::qWaitFor([this] { return sdk.livingWaitingProcesses().isEmpty(); }, 1000));
}

TEST_F(WorkspaceCli, CtrlCWhileTheModelAnswersExits130AndWritesNothing)
{
    if (!QuelvoCli::canInterrupt())
        GTEST_SKIP() << "Wine delivers no console control events";
    // The description lies outside the project, so it cannot be mistaken for something the command
    // wrote there.
    QTemporaryDir scratch;
    const QString description = scratch.filePath(QStringLiteral("description.txt"));
    writeFileAtomically(description, "Make it say fixed");
    // Takes the bytes of the files that an answer would change. A file that is not there reads as
    // "<missing>", so one that is created shows up as a difference too.
    const auto projectFiles = [this] {
        QMap<QString, QByteArray> files;
        for (const QString &relative :
             {QStringLiteral("lib/main.dart"), QStringLiteral("pubspec.yaml"),
              QStringLiteral("api_response.txt")})
            files.insert(relative, fileBytes(file(relative)));
        return files;
    };
    const QMap<QString, QByteArray> before = projectFiles();
    ASSERT_EQ(before.value(QStringLiteral("api_response.txt")), QByteArray("<missing>"));
    // The interrupt is sent when the server has received a request, which is the moment when the
    // command is waiting for the model. The link holds for every command in the loop.
    quelvo.interruptOn(&endpoint.server(), &RecordingServer::requestReceived);

    // Five ways to ask the model. The update comes a second time with --auto-solve, where the stop
    // could otherwise be taken for an error to solve.
    const QStringList commands[] = {
        {"update", name, "--description-file", description},
        {"update", name, "--description-file", description, "--auto-solve"},
        {"generate", name, "--description-file", description},
        {"add-backend", name, "--url", "https://example.supabase.co", "--anon-key", "anon"},
        {"add-supabase", name, "--url", "https://example.supabase.co", "--anon-key", "anon"},
    };
    std::size_t requests = 0;
    for (const QStringList &command : commands) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        // A complete, usable answer with a package to add. Were it applied after the stop,
        // main.dart would change and "pub get" would run, and the checks below look for both.
        CannedResponse slowAnswer = FakeGenerativeEndpoint::answerResponse(
            QStringLiteral("```dart\n// File: main.dart\n") + kFixedMain +
            QStringLiteral("// Dependencies: [http]\n```"));
        // The answer takes 20 seconds and the command has to end within 15, so a pass means that
        // it did not wait for the answer.
        slowAnswer.delay = std::chrono::seconds(20);
        // Drops what an interrupted command left in the queue, so each command meets its own
        // delayed answer.
        endpoint.server().clearQueue();
        endpoint.server().enqueue(slowAnswer);
        QElapsedTimer clock;
        clock.start();

        const CliRun run = quelvo(command);

        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith(QLatin1String("\n> Stopped by user\n")))
            << run.err.toStdString();
        // For an update the whole error stream is known: the heading and the stop line, with no
        // error in between.
        if (command.first() == u"update") {
            EXPECT_EQ(run.err, QLatin1String("\n> Running Update App...\n\n> Stopped by user\n"));
        }
        // The total grows by exactly one for each command, so a stopped request is not sent again.
        EXPECT_EQ(endpoint.generateRequests().size(), ++requests);
        EXPECT_TRUE(projectFiles() == before);
        EXPECT_TRUE(sdk.commandLines().filter(QStringLiteral("pub get")).isEmpty());
    }
}

namespace {

// The SDK's own rules, met by a user: each failure is shown as the tool or the program says it,
// never as a success, and neither the model nor a credit is spent on it.
TEST_F(WorkspaceCli, FailuresOfTheSdksRulesAreShownAndNeverSentToTheModel)
{
    const qint64 credits = backend.storedCredits(userId);
    QTemporaryDir scratch;
    const QString blank = scratch.filePath(QStringLiteral("blank.txt"));
    writeUtf8FileAtomically(blank, QStringLiteral(" \n\t\n"));
    // Picks a device id that is not in this computer's list: linux where there are three devices,
    // edge otherwise. Off Windows the list has no edge, as the devices test below checks.
    const QString lacking =
        runDevices().size() == 3 ? QStringLiteral("linux") : QStringLiteral("edge");
    // The message names the ids this computer does have, in the order of the device list, so the
    // expected text is built from the same list.
    QStringList known;
    for (const RunDevice &device : runDevices())
        known << device.id;
    struct Case
    {
        const char *name;
        QStringList arguments;
        QString shown;
    };
    const Case cases[] = {
        {"package tool without the app's build script",
         {"tool", name, "package", "org.sample.app", "--auto-solve"},
         QStringLiteral("Exception: android/app/build.gradle not found: this is no Flutter "
                        "Android project")},
        {"blank prompt",
         {"update", name, "--description-file", blank, "--auto-solve"},
         QStringLiteral("Exception: Describe the change first\n")},
        {"empty prompt",
         {"update", name, "--description-file", scratch.filePath(QStringLiteral("empty.txt")),
          "--auto-solve"},
         QStringLiteral("Exception: Describe the change first\n")},
        {"device this computer lacks",
         {"run", name, "--device", lacking, "--auto-solve"},
         QStringLiteral("Exception: Unknown device: ") + lacking +
             QStringLiteral(" (this computer has ") + known.join(QStringLiteral(", ")) + u')'},
    };
    // The table above only needs the path of this file. The file itself has to exist before the
    // loop, so that the row tests an empty description and not a missing one.
    writeUtf8FileAtomically(scratch.filePath(QStringLiteral("empty.txt")), QString());
    // Meant for the first row, whose tool needs the build script. The file has to be gone before
    // the loop starts.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("android/app/build.gradle"))));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = quelvo(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.shown)) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("Solving"))) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains(QLatin1String("successfully"))) << run.out.toStdString();
    }
    // These totals cover all rows together: no prompt, no credit spent and no "flutter run"
    // started, even for the unknown device.
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_EQ(backend.storedCredits(userId), credits);
    EXPECT_TRUE(runCalls().isEmpty());
}

TEST_F(WorkspaceCli, DevicesListsThisComputersDevices)
{
    const CliRun run = quelvo({"devices"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QString expected;
    for (const RunDevice &device : runDevices())
        expected += device.id + QStringLiteral("  ") + device.name + u'\n';
    // The whole output is compared, so a heading or an extra line would fail. Each line is the id,
    // two spaces and the name, which scripts can split.
    EXPECT_EQ(run.out, expected);
#if !defined(Q_OS_WIN)
    EXPECT_FALSE(run.out.contains(QLatin1String("edge")));
#endif
}

// A backslash-n the model wrote inside a string literal stays one: the file is valid Dart.
TEST_F(WorkspaceCli, GeneratedCodeKeepsItsEscapes)
{
    QTemporaryDir scratch;
    const QString description = scratch.filePath(QStringLiteral("d.txt"));
    writeUtf8FileAtomically(description, QStringLiteral("Two lines of text"));
    // The doubled backslash in C++ puts a backslash and an n into the Dart text. Turned into a
    // real line break, it would split the single-quoted Dart string over two lines, which Dart
    // does not allow.
    const QString code = QStringLiteral("import 'package:flutter/material.dart';\n"
                                        "void main() => runApp(const Text('a\\nb'));\n");
    // This answer has no code fence, only the line that names the file, and has to be understood
    // all the same.
    endpoint.answer(QStringLiteral("// File: main.dart\n") + code);
    const CliRun run = quelvo({"update", name, "--description-file", description});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The file is written without the white space around the code, so the expected text loses its
    // last line break.
    EXPECT_EQ(readUtf8File(file(QStringLiteral("lib/main.dart"))), trim(code));
}

} // namespace
