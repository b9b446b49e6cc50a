// The workspace's operation wrapper and its repair loop without widgets: the local backend
// (credits, the build counter), a fake model behind the stored API URL, the stand-in SDK and
// real project folders.

#include "workspace/workspace_session.h"

#include "backend/backend_client.h"
#include "core/errors.h"
#include "core/files.h"
#include "projects/project_history.h"
#include "projects/project_store.h"
#include "support/ai_project_test.h"
#include "support/fake_generative_endpoint.h"
#include "support/fake_sdk.h"
#include "support/local_backend.h"
#include "support/task_helpers.h"
#include "toolchain/operation_control.h"
#include "toolchain/run_device.h"
#include "tools/app_version.h"
#include "tools/asset_uploader.h"
#include "tools/project_tools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The attempt number ends up in the file text, so a test can tell from "fixed 2" on disk which
// queued answer was applied. The code is two lines long and ends in a newline; both matter, since
// the update test expects "(2 lines)" in the terminal and the closing fence has to start a line of
// its own.
QString solvedMain(int attempt)
{
    return QStringLiteral("import 'package:flutter/material.dart';\n"
                          "void main() => runApp(const Text('fixed %1'));\n")
        .arg(attempt);
}

// A model answer that rewrites lib/main.dart.
QString answerWritingMain(const QString &code)
{
    // The marker names the file without its folder, and the answer still lands in lib/main.dart.
    // The code is inserted as it is, so it must bring its own final newline before the closing
    // fence.
    return QStringLiteral("```dart\n// File: main.dart\n") + code + QStringLiteral("```");
}

class WorkspaceSessionTest : public AiProjectTest
{
protected:
    void SetUp() override
    {
        // The project has to exist before the session is made, because the session is constructed
        // from the fixture's name and client. The signals are connected before a test starts its
        // first operation, so no dialog request from one is missed.
        setUpProject(QStringLiteral("workspace"));
        session = std::make_unique<WorkspaceSession>(name, client);
        session->bind();
        QObject::connect(session.get(), &WorkspaceSession::solveErrorRequested,
                         [this](const QString &text) { solveDialogs << text; });
        QObject::connect(session.get(), &WorkspaceSession::noCreditsRequested,
                         [this] { ++noCreditDialogs; });
    }

    void TearDown() override
    {
        // The session goes before the base fixture cleans up, so it does not outlive the project
        // and client it works with. Its end also drops the connections whose lambdas write into
        // this fixture.
        session.reset();
        AiProjectTest::TearDown();
    }

    void answerFixes(int count)
    {
        // The answers are queued in order, one for each expected request to the model, so the nth
        // fix writes "fixed n". Queue as many as the loop will ask for: the count belongs to the
        // test's expectation.
        for (int attempt = 1; attempt <= count; ++attempt)
            endpoint.answer(answerWritingMain(solvedMain(attempt)));
    }
    // Everything appended since the session began: the first output replaced the placeholder.
    QString terminal() const
    {
        // The placeholder counts as empty, so a test can compare the whole output from the first
        // operation on without knowing the placeholder's wording.
        const QString text = session->terminal().text();
        return text == TerminalLog::initialText() ? QString() : text;
    }
    // The count comes from the backend and not from the session, so it shows what was really
    // reported there.
    qint64 appBuilds() const { return backend.analyticsValue(QStringLiteral("appBuild")); }
    // The project's snapshots, newest first, by their labels.
    QStringList historyLabels() const
    {
        // The history is opened afresh from the project folder at each call, so the labels are
        // those on disk and not something the session remembers.
        QStringList labels;
        for (const HistorySnapshot &snapshot : ProjectHistory(folder).snapshots())
            labels << snapshot.label;
        return labels;
    }
    QStringList runCalls() const
    {
        // The filter keeps the command lines that contain "flutter run", so builds and other SDK
        // calls do not disturb the counts of runs.
        return sdk.commandLines().filter(QStringLiteral("flutter run"));
    }

    std::unique_ptr<WorkspaceSession> session;
    QStringList solveDialogs;
    int noCreditDialogs = 0;
    // Expected texts are built from this device's own labels and command, not from literals, so
    // they hold whichever device the list puts first.
    const RunDevice desktop = runDevices().first();
};

TEST_F(WorkspaceSessionTest, AFailedRunIsSolvedAndRunAgain)
{
    sdk.failOn(QStringLiteral("run"), 1, QStringLiteral("lib/main.dart:3: Error: oops"));
    answerFixes(1);
    // The repaired project runs: the stand-in stops failing once the fix is in.
    QObject::connect(session.get(), &WorkspaceSession::statusChanged, [this](const QString &s) {
        if (s == u"Fix applied, re-running app...")
            sdk.stopFailing();
    });
    // The spy is created before the run because busy turns true as soon as the operation starts; a
    // later spy would see just the change back to false.
    QSignalSpy busy(session.get(), &WorkspaceSession::busyChanged);

    await(session->runApp(desktop.id));

    // The whole failure, with command, exit code and error output, must reach the model. The
    // terminal is briefer: its "Solving:" line shows the first line of this text alone.
    const QString failure =
        QStringLiteral("Exception: ") + desktop.failureLabel + QStringLiteral(":\nCommand: ") +
        desktop.command + QStringLiteral("\nExit code: 1\nStderr: lib/main.dart:3: Error: oops\n");
    ASSERT_EQ(endpoint.prompts().size(), 1);
    EXPECT_TRUE(endpoint.prompts()[0].contains(failure)) << endpoint.prompts()[0].toStdString();
    const QString text = terminal();
    // The expected order is running line, attempt line, first line of the failure, fix applied,
    // and then a new running line followed by the command. The failed run's own error output does
    // not appear between them.
    const QString head =
        QStringLiteral("\n> Running ") + desktop.operationLabel +
        QStringLiteral("...\n\n> Solving error... (Attempt 1/4)\n"
                       "> Solving: Exception: ") +
        desktop.failureLabel + QStringLiteral(":\n> Fix applied, re-running app...\n\n> Running ") +
        desktop.operationLabel + QStringLiteral("...\nCommand: ") + desktop.command;
    EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(desktop.successLine + u'\n')) << text.toStdString();
    EXPECT_EQ(session->statusMessage(), u"Success");
    // A success clears the count, so a later failure starts again at attempt 1 instead of using up
    // what this one left.
    EXPECT_EQ(session->attemptCount(), 0);
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(busy.first().first().toBool(), true);
    // The file as the fix left it on disk, which is more than the model's text.
    const QString onDisk = readUtf8File(folder + QStringLiteral("/lib/main.dart"));
    EXPECT_TRUE(onDisk.contains(QLatin1String("fixed 1")));
    EXPECT_EQ(session->shownCode(), onDisk);
    EXPECT_EQ(session->editorText(), onDisk);
    // One run that failed and one after the fix, with a single prompt in between.
    EXPECT_EQ(runCalls().size(), 2);
}

TEST_F(WorkspaceSessionTest, FiveFailuresEndInTheSolveErrorDialogWithTheFifthText)
{
    sdk.failOn(QStringLiteral("run"), 3, QStringLiteral("still broken"));
    answerFixes(4);

    await(session->runApp(desktop.id));

    const QString text = terminal();
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_TRUE(
            text.contains(QStringLiteral("\n> Solving error... (Attempt %1/4)\n").arg(attempt)));
    EXPECT_FALSE(text.contains(QLatin1String("(Attempt 5/4)")));
    EXPECT_EQ(runCalls().size(), 5);
    // The text must match in full, because the dialog and the last terminal entry both have to
    // carry the failure of the fifth run and not a summary of the loop.
    const QString fifth = QStringLiteral("Exception: ") + desktop.failureLabel +
                          QStringLiteral(":\nCommand: ") + desktop.command +
                          QStringLiteral("\nExit code: 3\nStderr: still broken\n");
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n> Error:\n") + fifth + u'\n'))
        << text.toStdString();
    // Comparing with a list of one entry also proves that the four earlier failures opened no
    // dialog.
    EXPECT_EQ(solveDialogs, QStringList{fifth});
    EXPECT_EQ(session->statusMessage(), u"Error");
    // Giving up clears the count as a success does, so the user's next run gets four attempts
    // again.
    EXPECT_EQ(session->attemptCount(), 0);
    EXPECT_FALSE(session->busy());
    EXPECT_EQ(endpoint.prompts().size(), 4);
}

TEST_F(WorkspaceSessionTest, AFailedBuildWithoutARunSolvesOnceAndRunsNothing)
{
    // No run came before, so the session has no device to run on after the fix. The loop therefore
    // stops after one fix and leaves the count at 1. The second queued answer is for the second
    // failing build below.
    sdk.failOn(QStringLiteral("build"));
    answerFixes(2);
    // The builds are compared with this starting value, so the test does not depend on what the
    // counter held before.
    const qint64 builds = appBuilds();

    await(session->build(QStringLiteral("apk")));

    EXPECT_EQ(session->attemptCount(), 1);
    // Nothing ran after the fix: whether it mended the build is not known, and not claimed.
    EXPECT_EQ(session->statusMessage(), u"Fix applied: run the app to check it");
    EXPECT_TRUE(runCalls().isEmpty());
    EXPECT_TRUE(terminal().endsWith(QStringLiteral("> Fix applied: run the app to check it\n")));
    EXPECT_EQ(appBuilds(), builds);
    EXPECT_FALSE(session->busy());

    // The next failure of any operation goes on counting.
    await(session->build(QStringLiteral("apk")));
    EXPECT_TRUE(terminal().contains(QLatin1String("\n> Solving error... (Attempt 2/4)\n")));

    sdk.stopFailing();
    await(session->build(QStringLiteral("apk")));
    EXPECT_EQ(session->statusMessage(), u"Success");
    EXPECT_EQ(session->attemptCount(), 0);
    // Three builds were started and the last one alone succeeded, so the counter rises by one:
    // failed builds are not counted.
    EXPECT_EQ(appBuilds(), builds + 1);
}

// Only the code's failures go to the loop: a typo and a machine that lacks something are shown
// as errors at once, and the model is never asked.
TEST_F(WorkspaceSessionTest, TheInputsAndTheMachinesFailuresAreShownNotSolved)
{
    // This answer is meant to stay unused. If the loop did ask the model by mistake, it would get
    // a usable fix, and the empty prompt list checked at the end would expose it.
    answerFixes(1);
    struct Case
    {
        const char *name;
        // The case holds a function and not a finished task, because a task would start running
        // while the table is being built. Called inside the loop, each operation starts after the
        // one before it has ended.
        std::function<QCoro::Task<OperationOutcome>()> operation;
        FailureKind kind;
        QString shown;
    };
    const Case cases[] = {
        {"package id",
         [&] {
             // The label and the action come from the tool table for these values, so the case
             // goes through the same entry that the values select there. The name contains spaces,
             // and the tool refuses it as input.
             const ProjectToolValues values = PackageNameValues{QStringLiteral("Not An Id")};
             return session->runTool(ProjectTools::of(values).label,
                                     ProjectTools::of(values).action(values));
         },
         FailureKind::Input, QStringLiteral("Invalid package name format: Not An Id")},
        {"no device",
         [&] {
             // The command fails with exit code 1 just as a broken app would; the output is what
             // makes it an environment failure. The text shown to the user is worded differently
             // from the raw output.
             sdk.failOn(QStringLiteral("flutter run"), 1, QString(),
                        QStringLiteral("No supported devices found with name or id matching '") +
                            desktop.id + QStringLiteral("'.\n"));
             return session->runApp(desktop.id);
         },
         FailureKind::Environment, QStringLiteral("this computer has no such device")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OperationOutcome outcome = await(c.operation());
        EXPECT_EQ(outcome.status, OperationOutcome::Status::Failed);
        EXPECT_EQ(outcome.failureKind, c.kind);
        EXPECT_TRUE(outcome.text.contains(c.shown)) << outcome.text.toStdString();
        EXPECT_EQ(session->statusMessage(), u"Error");
        EXPECT_TRUE(session->statusIsError());
        // Here the text follows on the same line as "> Error:", while a loop that has used up its
        // attempts puts it on the next line.
        EXPECT_TRUE(terminal().contains(QStringLiteral("> Error: ") + outcome.text));
        // The terminal is not cleared between the cases, so this check covers the output of the
        // earlier case as well.
        EXPECT_FALSE(terminal().contains(QLatin1String("Solving")));
        EXPECT_FALSE(session->busy());
    }
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_TRUE(solveDialogs.isEmpty());
}

// A fix that cannot be had (the model unreachable) ends the loop at once: asking again for the
// same error cannot help.
TEST_F(WorkspaceSessionTest, AnUnreachableModelEndsTheLoopAfterItsFirstAttempt)
{
    // Nothing listens on the discard port.
    const TestHttpReply moved =
        backend.send("PATCH", QStringLiteral("/rest/v1/Important?name=eq.apiUrl"),
                     Json{{"value", "http://127.0.0.1:9/"}}, backend.serviceKey());
    // The test stops here if the stored address did not change; otherwise the request would go to
    // the fake model and the rest would check the wrong situation.
    ASSERT_LT(moved.status, 300) << moved.body.toStdString();
    sdk.failOn(QStringLiteral("run"), 1, QStringLiteral("lib/main.dart:3: Error: oops"));

    const OperationOutcome outcome = await(session->runApp(desktop.id));

    EXPECT_EQ(outcome.status, OperationOutcome::Status::Failed);
    // The run failed because of the code, yet the outcome has the kind of the failure that ended
    // the loop: the missing connection to the model.
    EXPECT_EQ(outcome.failureKind, FailureKind::Environment) << outcome.text.toStdString();
    EXPECT_TRUE(terminal().contains(QLatin1String("(Attempt 1/4)"))) << terminal().toStdString();
    EXPECT_FALSE(terminal().contains(QLatin1String("(Attempt 2/4)"))) << terminal().toStdString();
    EXPECT_EQ(session->statusMessage(), u"Error");
    // Without a fix there is nothing new to run, so the failing first run remains the only one.
    EXPECT_EQ(runCalls().size(), 1);
    EXPECT_FALSE(session->busy());
}

// The model's failure is the model's, not the app's code: shown in its own words, never sent
// back to it for a fix.
TEST_F(WorkspaceSessionTest, AModelFailureShowsTheModelsMessageAndIsNotSolved)
{
    // The balance is set before opening, since opening is what makes the session read it.
    setCredits(5);
    await(session->open());
    // The message sits inside the error object of a 500 reply. It has to come out unchanged at the
    // end of the terminal line, after the prefixes that the layers in between put in front.
    endpoint.server().enqueue(CannedResponse::json(
        500, QByteArray(R"({"error":{"code":500,"message":"model is overloaded, try later"}})")));
    session->setPromptText(QStringLiteral("Add a page"));

    const OperationOutcome outcome = await(session->updateApp());

    EXPECT_EQ(outcome.status, OperationOutcome::Status::Failed);
    EXPECT_EQ(outcome.failureKind, FailureKind::Environment);
    EXPECT_TRUE(terminal().endsWith(
        QStringLiteral("> Error: Exception: Failed to generate code: Exception: API request "
                       "failed: model is overloaded, try later\n")))
        << terminal().toStdString();
    EXPECT_FALSE(terminal().contains(QLatin1String("Solving")));
    // One request means that the failure was neither retried nor sent back as an error to solve.
    EXPECT_EQ(endpoint.prompts().size(), 1);
    EXPECT_FALSE(session->busy());
}

TEST_F(WorkspaceSessionTest, AFailingToolAfterARunOnChromeRunsOnChromeAgain)
{
    // This run gives the session a device to return to. It makes the difference from a failed
    // build without a run, where the loop ends after the fix.
    await(session->runApp(QStringLiteral("chrome")));
    ASSERT_EQ(session->statusMessage(), u"Success");
    answerFixes(1);

    // The lambda contains no co_return or co_await, so it is a plain function, not a coroutine:
    // the exception leaves the call itself, before a task exists. The wrapper has to catch it
    // there too, not just while awaiting the task.
    const WorkspaceSession::ToolAction failingTool = [](ProjectFolder) -> QCoro::Task<QString> {
        throw Failure(QStringLiteral("tool broke"));
    };
    await(session->runTool(QStringLiteral("Change App Name"), failingTool));

    EXPECT_TRUE(endpoint.prompts().value(0).contains(QLatin1String("Exception: tool broke")));
    // After the fix the app is run on the remembered device; the failed tool is not called again.
    // Both runs therefore have the same command line.
    EXPECT_EQ(runCalls(), QStringList(2, QStringLiteral("flutter run -d chrome")));
    EXPECT_TRUE(terminal().contains(
        QLatin1String("> Fix applied, re-running app...\n\n> Running Run on Chrome...\n")));
    EXPECT_EQ(session->statusMessage(), u"Success");
}

TEST_F(WorkspaceSessionTest, WhileBusyOnlyTheForcedRerunStarts)
{
    // The delay keeps the first run going while the other calls are made. Without it the run could
    // end first, and nothing would be refused.
    sdk.setDelay(1.0);
    // A task starts when it is called, not when it is awaited, so the session is busy on the next
    // line. It is kept in a variable and awaited at the end.
    QCoro::Task<OperationOutcome> run = session->runApp(desktop.id);
    ASSERT_TRUE(session->busy());
    const QString before = terminal();

    EXPECT_EQ(await(session->solveError(QStringLiteral("some error"))).status,
              OperationOutcome::Status::NotRun);
    EXPECT_EQ(await(session->runApp(QStringLiteral("chrome"))).status,
              OperationOutcome::Status::NotRun);
    EXPECT_EQ(await(session->save()).status, OperationOutcome::Status::NotRun);
    EXPECT_EQ(terminal(), before);
    // The refused run still changed the chosen device to Chrome. Choosing and starting are
    // separate steps, and the run already going keeps its own device, as its single command line
    // shows below.
    EXPECT_EQ(session->runDevice(), std::optional<QString>(QStringLiteral("chrome")));

    await(std::move(run));
    EXPECT_EQ(runCalls(), QStringList{desktop.command});
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_FALSE(session->busy());
}

TEST_F(WorkspaceSessionTest, NoCreditsShowsTheDialogAndWritesOnlyTheRunningLine)
{
    // The balance went to 0 elsewhere after the workspace read it.
    setCredits(3);
    // The session now holds 3 while the backend is set to 0 just after, so the refusal has to come
    // from the backend and not from the session's own number.
    await(session->refreshCredits());
    ASSERT_EQ(session->credits(), 3);
    setCredits(0);
    session->setPromptText(QStringLiteral("Add a button"));

    EXPECT_EQ(await(session->updateApp()).status, OperationOutcome::Status::NoCredits);

    EXPECT_EQ(noCreditDialogs, 1);
    // The wrapper writes its running line before the credit is asked for, so that line is there.
    // No error line follows, because the dialog tells the user.
    EXPECT_EQ(terminal(), QStringLiteral("\n> Running Update App...\n"));
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    // Nothing runs, and the balance shown is the one that refused.
    EXPECT_EQ(session->statusMessage(), u"No Credits Available");
    EXPECT_EQ(session->credits(), 0);
    // The prompt survives the refusal, so the user can send it again once there are credits.
    EXPECT_EQ(session->promptText(), u"Add a button");
    EXPECT_FALSE(session->busy());
}

TEST_F(WorkspaceSessionTest, AnUpdateShowsTheSelectedFileFromDiskAndSpendsOneCredit)
{
    setCredits(5);
    await(session->open());
    ASSERT_EQ(session->credits(), 5);
    const QString updated = solvedMain(7);
    // The answer has two files. The second is written to lib like the first, and its text is also
    // offered as the terminal's explanation, which the last check reads.
    endpoint.answer(answerWritingMain(updated) +
                    QStringLiteral("\n```dart\n// File: _Explanation.dart\n// Now fixed.\n```"));
    // Sent exactly as typed, blanks and all.
    session->setPromptText(QStringLiteral("  Make it say fixed 7\n"));
    // The spy starts after opening, so the text loaded then is not counted. The one signal
    // expected is for the updated file.
    QSignalSpy replaced(session.get(), &WorkspaceSession::editorTextReplaced);

    await(session->updateApp());

    EXPECT_TRUE(endpoint.prompts().value(0).contains(QLatin1String("  Make it say fixed 7\n")));
    EXPECT_EQ(session->statusMessage(), u"Success");
    // The file as the update left it on disk, which is more than the model's text.
    const QString onDisk = readUtf8File(folder + QStringLiteral("/lib/main.dart"));
    EXPECT_TRUE(onDisk.contains(QLatin1String("fixed 7")));
    EXPECT_EQ(session->editorText(), onDisk);
    EXPECT_EQ(replaced.size(), 1);
    // The counts are those of the files in the answer: solvedMain has two lines and the
    // explanation one.
    EXPECT_TRUE(terminal().endsWith(QStringLiteral("\n> Running Update App...\n"
                                                   "Changed lib/main.dart (2 lines)\n"
                                                   "Changed lib/_Explanation.dart (1 line)\n")))
        << terminal().toStdString();
    // A successful update clears the prompt, unlike a refused or blank one, and lowers the balance
    // from 5 to 4.
    EXPECT_EQ(session->promptText(), QString());
    EXPECT_EQ(session->credits(), 4);
    EXPECT_TRUE(session->terminal().explanation().contains(QLatin1String("Now fixed.")));
}

// A blank prompt would have the model guess: it is not sent, costs nothing and records nothing.
TEST_F(WorkspaceSessionTest, AnEmptyOrBlankPromptIsNotSent)
{
    setCredits(5);
    await(session->open());
    // The labels are taken after opening, so a snapshot found later could come from the refused
    // updates alone.
    const QStringList labels = historyLabels();
    for (const QString &prompt : {QString(), QStringLiteral(" \n\t\n")}) {
        SCOPED_TRACE(prompt.toStdString());
        session->setPromptText(prompt);
        const OperationOutcome outcome = await(session->updateApp());
        EXPECT_EQ(outcome.status, OperationOutcome::Status::Failed);
        EXPECT_EQ(outcome.failureKind, FailureKind::Input);
        EXPECT_EQ(session->statusMessage(), u"Describe the change first");
        EXPECT_TRUE(session->statusIsError());
        EXPECT_TRUE(terminal().endsWith(QStringLiteral("\n> Describe the change first\n")));
        // The text is left as typed, including one made of blanks: judging it blank must not trim
        // what the field shows.
        EXPECT_EQ(session->promptText(), prompt);
        EXPECT_FALSE(session->busy());
    }
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    // This reads the fixture's credits and not the session's copy, so a credit taken without the
    // session noticing would show.
    EXPECT_EQ(credits(), 5);
    EXPECT_EQ(historyLabels(), labels);
}

TEST_F(WorkspaceSessionTest, UnsavedEditsAreWrittenBeforeAnotherTextReplacesThem)
{
    await(session->open());
    const QString main = folder + QStringLiteral("/lib/main.dart");
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/other.dart"),
                            QStringLiteral("// other\n"));

    // Flipping without a change saves nothing and writes nothing.
    const QString before = terminal();
    await(session->toggleEditMode());
    await(session->toggleEditMode());
    EXPECT_EQ(terminal(), before);

    // Two flips have left edit mode off, so this one turns it on. It stays on through the file
    // changes below, until the flip at the end of the test.
    await(session->toggleEditMode());
    session->setEditorText(QStringLiteral("// typed\n"));
    await(session->selectFile(QStringLiteral("lib/other.dart")));
    EXPECT_EQ(readUtf8File(main), u"// typed\n");
    EXPECT_EQ(session->editorText(), u"// other\n");
    // The tabs are in the order in which the files were first opened.
    EXPECT_EQ(session->openTabs(),
              (QStringList{QStringLiteral("lib/main.dart"), QStringLiteral("lib/other.dart")}));

    // A save that cannot land keeps the text in the field and the file selected.
    session->setEditorText(QStringLiteral("// kept\n"));
    // With lib renamed, neither file can be reached at its path, so the save fails. The change of
    // file must then be refused, because loading other text would lose the edits.
    QDir(folder).rename(QStringLiteral("lib"), QStringLiteral("lib-moved"));
    await(session->selectFile(QStringLiteral("lib/main.dart")));
    EXPECT_EQ(session->selectedFile(), u"lib/other.dart");
    EXPECT_EQ(session->editorText(), u"// kept\n");
    EXPECT_TRUE(session->statusMessage().startsWith(
        QLatin1String("Not opened lib/main.dart: the changes to lib/other.dart could not be "
                      "saved: Exception: Error saving file: ")))
        << session->statusMessage().toStdString();
    QDir(folder).rename(QStringLiteral("lib-moved"), QStringLiteral("lib"));

    // Leaving edit mode after a change saves through the wrapper.
    await(session->toggleEditMode());
    // The folder is back and the kept text is still unsaved, so this flip, which leaves edit mode,
    // is the one that writes it. The same text that failed to save above now lands.
    EXPECT_EQ(session->statusMessage(), u"Success");
    EXPECT_TRUE(
        terminal().endsWith(QStringLiteral("\n> Running Save...\nFile saved: lib/other.dart\n")));
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/other.dart")), u"// kept\n");
    EXPECT_FALSE(session->hasUnsavedEdits());
}

// Every write of the editor, asked for or not, leaves the way back: a "Save" snapshot of the
// file as it was, which a restore brings back.
TEST_F(WorkspaceSessionTest, EveryKindOfSaveRecordsTheFileAsItWasFirst)
{
    await(session->open());
    const QString main = folder + QStringLiteral("/lib/main.dart");
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/other.dart"),
                            QStringLiteral("// other\n"));
    // This action succeeds without touching a file, so the changes checked in its case come from
    // the save the wrapper makes before it.
    const WorkspaceSession::ToolAction noChange = [](ProjectFolder) -> QCoro::Task<QString> {
        co_return QStringLiteral("nothing changed");
    };
    const struct
    {
        const char *name;
        std::function<void()> save;
        // The operation the save came before records after it.
        QString laterLabel;
    } cases[] = {
        {"another file", [&] { await(session->selectFile(QStringLiteral("lib/other.dart"))); }, {}},
        {"Refresh", [&] { await(session->refresh()); }, {}},
        {"closing the tab",
         [&] {
             // other.dart is open in a tab of its own, so another tab is left to show.
             await(session->closeTab(QStringLiteral("lib/main.dart")));
         },
         {}},
        {"leaving edit mode", [&] { await(session->toggleEditMode()); }, {}},
        {"Save", [&] { await(session->save()); }, {}},
        {"leaving the workspace", [&] { EXPECT_FALSE(session->saveBeforeLeaving()); }, {}},
        {"an operation", [&] { await(session->runTool(QStringLiteral("Check"), noChange)); },
         QStringLiteral("Check")},
    };
    // Each round has its own number: round 3 replaces "// version 3" with "// typed 3". A snapshot
    // left by an earlier round would bring back another number and fail the check.
    int version = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = QStringLiteral("// version %1\n").arg(++version);
        writeUtf8FileAtomically(main, before);
        // The file was just changed on disk without the session knowing. Going to the other file
        // and back makes the editor load the new version.
        await(session->selectFile(QStringLiteral("lib/other.dart")));
        await(session->selectFile(QStringLiteral("lib/main.dart")));
        // One of the cases leaves edit mode, and the session starts without it, so each round
        // makes sure that it is on.
        if (!session->editMode())
            await(session->toggleEditMode());
        ASSERT_EQ(session->editorText(), before);
        const QString typed = QStringLiteral("// typed %1\n").arg(version);
        session->setEditorText(typed);

        c.save();

        EXPECT_EQ(readUtf8File(main), typed);
        EXPECT_FALSE(terminal().contains(QLatin1String("> History:")));
        QStringList labels = historyLabels();
        // The newest snapshot comes first. When a tool ran after the save, the list reads Check,
        // Save, so its own entry is taken off before the save's is looked for.
        if (!c.laterLabel.isEmpty() && !labels.isEmpty() && labels.first() == c.laterLabel)
            labels.removeFirst();
        ASSERT_EQ(labels.value(0), u"Save") << labels.join(u',').toStdString();
        const std::vector<HistorySnapshot> snapshots = ProjectHistory(folder).snapshots();
        // The index follows the same order: 0 when the save is the newest entry, 1 when the tool
        // recorded one after it.
        const HistorySnapshot &saved = snapshots.at(c.laterLabel.isEmpty() ? 0 : 1);
        await(session->restoreSnapshot(saved.id));
        EXPECT_EQ(readUtf8File(main), before);
    }
}

TEST_F(WorkspaceSessionTest, CreatingAndDeletingFilesMoveTheSelection)
{
    await(session->open());
    // The path is given without lib, and the file is created below lib. A new file is selected at
    // once and gets a tab at the end.
    await(session->createFile(QStringLiteral("widgets/card.dart")));
    EXPECT_EQ(session->selectedFile(), u"lib/widgets/card.dart");
    EXPECT_EQ(session->editorText(), WorkspaceFiles::newFileText());
    EXPECT_EQ(session->openTabs().last(), u"lib/widgets/card.dart");
    EXPECT_FALSE(session->busy());

    await(session->deleteFile(QStringLiteral("pubspec.yaml")));
    EXPECT_EQ(session->selectedFile(), u"lib/widgets/card.dart");

    // A deleted file's tab goes with it, selected or not.
    await(session->createFile(QStringLiteral("other.dart")));
    // Creating other.dart selected it, so the selection is moved back first; otherwise the
    // deletion below would be that of the selected file.
    await(session->selectFile(QStringLiteral("lib/widgets/card.dart")));
    await(session->deleteFile(QStringLiteral("lib/other.dart")));
    EXPECT_EQ(session->selectedFile(), u"lib/widgets/card.dart");
    EXPECT_EQ(session->openTabs(), (QStringList{QStringLiteral("lib/main.dart"),
                                                QStringLiteral("lib/widgets/card.dart")}));
    // Changing the selection normally saves the edits first. For a file being deleted that would
    // bring it back, so this text has to be dropped.
    session->setEditorText(QStringLiteral("// never written\n"));
    await(session->deleteFile(QStringLiteral("lib/widgets/card.dart")));
    EXPECT_EQ(session->selectedFile(), u"lib/main.dart") << terminal().toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/lib/widgets/card.dart")));
    EXPECT_EQ(session->openTabs(), QStringList{QStringLiteral("lib/main.dart")});
    EXPECT_TRUE(terminal().endsWith(QStringLiteral("\n> Loaded file: lib/main.dart\n")));

    // Closing the selected tab selects the last one left; closing the last leaves the editor.
    const QString shown = session->editorText();
    await(session->selectFile(QStringLiteral("pubspec.yaml")));
    await(session->closeTab(QStringLiteral("pubspec.yaml")));
    EXPECT_EQ(session->editorText(), shown);
    await(session->closeTab(QStringLiteral("lib/main.dart")));
    // Without tabs the session still has a selected file and shows its text, so the editor is not
    // left without a file.
    EXPECT_TRUE(session->openTabs().isEmpty());
    EXPECT_EQ(session->selectedFile(), u"lib/main.dart");
    EXPECT_EQ(session->editorText(), shown);
}

TEST_F(WorkspaceSessionTest, AddSupabaseIsNotSolvedAutomaticallyAndFindsTheHelperFile)
{
    await(session->open());
    EXPECT_FALSE(session->backendFilePresent());
    // The reply is an error with an empty object, so the failure has no message to pass on.
    endpoint.server().enqueue(CannedResponse{500, {}, QByteArrayLiteral("{}")});
    await(session->addSupabase(QStringLiteral(" https://x.supabase.co "), QString()));
    EXPECT_EQ(session->statusMessage(), u"Error adding Supabase");
    // This operation reports its own failure and does not enter the repair loop, so no attempt is
    // counted.
    EXPECT_EQ(session->attemptCount(), 0);
    EXPECT_FALSE(session->busy());

    endpoint.answer(QStringLiteral("```dart\n// File: _SupabaseHelper.dart\n// helper\n```"));
    await(session->addSupabase(QStringLiteral(" https://x.supabase.co "), QStringLiteral(" key ")));
    EXPECT_EQ(session->statusMessage(), u"Successfully added Supabase");
    EXPECT_TRUE(terminal().endsWith(
        QStringLiteral("\n> Adding Supabase...\n> Successfully added Supabase\n")));
    // The file the answer wrote makes this true; it was false after opening and would stay false
    // if the project were not looked at again.
    EXPECT_TRUE(session->backendFilePresent());
    EXPECT_TRUE(endpoint.prompts().last().contains(QLatin1String("https://x.supabase.co")));
}

TEST_F(WorkspaceSessionTest, EveryOperationIsRecordedOnceBeforeItWritesTheRepairLoopsFixesToo)
{
    await(session->open());
    sdk.failOn(QStringLiteral("run"), 1, QStringLiteral("lib/main.dart:3: Error: oops"));
    answerFixes(1);
    QObject::connect(session.get(), &WorkspaceSession::statusChanged, [this](const QString &s) {
        if (s == u"Fix applied, re-running app...")
            sdk.stopFailing();
    });
    // The fix's snapshot holds the files as they were before the model's answer was logged.
    const QString mainBefore = readUtf8File(folder + QStringLiteral("/lib/main.dart"));
    // The outcome is that of the whole chain. The first run failed, but the run after the fix
    // succeeded, so the caller gets success and the second run's text.
    const OperationOutcome run = await(session->runApp(desktop.id));
    EXPECT_EQ(run.status, OperationOutcome::Status::Succeeded);
    EXPECT_TRUE(run.text.endsWith(desktop.successLine)) << run.text.toStdString();
    // The two runs left no snapshot, since a run is not recorded. The single entry belongs to the
    // fix between them.
    ASSERT_EQ(historyLabels(), QStringList{QStringLiteral("Solve Error")});

    endpoint.answer(QStringLiteral("```dart\n// File: _SupabaseHelper.dart\n// helper\n```"));
    const OperationOutcome added =
        await(session->addSupabase(QStringLiteral("https://x.supabase.co"), QStringLiteral("k")));
    EXPECT_EQ(added.status, OperationOutcome::Status::Succeeded);
    EXPECT_EQ(historyLabels(), (QStringList{"Add Supabase", "Solve Error"}));

    // Undoing the fix brings back the file the run failed on.
    ProjectHistory(folder).restore(ProjectHistory(folder).snapshots().at(1).id);
    // The entry restored is at index 1, because the list now reads Add Supabase, Solve Error.
    // Restoring it returns the project to the point before the fix.
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/main.dart")), mainBefore);
}

TEST_F(WorkspaceSessionTest, AnUpdateShowsTheFilesItWroteNotTheirCode)
{
    setCredits(5);
    await(session->open());
    session->setPromptText(QStringLiteral("Add a page"));
    // One fence holds both files, and each marker line starts a new one. The second name has a
    // folder and no extension; as the result shows, it is written as lib/about.dart.
    endpoint.answer(QStringLiteral("```dart\n// File: main.dart\nvoid main() {}\n"
                                   "// File: pages/about\nclass About {}\n// end\n```"));
    const OperationOutcome outcome = await(session->updateApp());
    ASSERT_EQ(outcome.status, OperationOutcome::Status::Succeeded) << outcome.text.toStdString();
    // The last comment belongs to the second file, so "class About {}" and "// end" make two
    // lines. The marker lines are not counted.
    EXPECT_EQ(outcome.text,
              QStringLiteral("Changed lib/main.dart (1 line)\nChanged lib/about.dart (2 lines)"));
    EXPECT_TRUE(terminal().endsWith(outcome.text + u'\n')) << terminal().toStdString();
    EXPECT_FALSE(terminal().contains(QLatin1String("class About")));
}

TEST_F(WorkspaceSessionTest, WithoutAutomaticSolvingAFailureIsReturnedUnshown)
{
    await(session->open());
    // With this off, a failure is handed to the caller instead of being solved, and showing it
    // becomes the caller's job.
    session->setAutoSolve(false);
    const WorkspaceSession::ToolAction failingTool = [](ProjectFolder) -> QCoro::Task<QString> {
        throw Failure(QStringLiteral("tool broke"));
    };
    const OperationOutcome outcome =
        await(session->runTool(QStringLiteral("Change App Name"), failingTool));
    EXPECT_EQ(outcome.status, OperationOutcome::Status::Failed);
    EXPECT_EQ(outcome.text, u"Exception: tool broke");
    // The running line is the last thing written, so the error text reaches the caller through the
    // outcome alone.
    EXPECT_TRUE(terminal().endsWith(QStringLiteral("\n> Running Change App Name...\n")))
        << terminal().toStdString();
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_FALSE(session->busy());
}

TEST_F(WorkspaceSessionTest, WritingOperationsAreRecordedFirstRunsAndBuildsAreNot)
{
    await(session->open());
    session->setEditorText(QStringLiteral("void main() {}\n"));
    await(session->save());
    await(session->createFile(QStringLiteral("card.dart")));
    await(session->deleteFile(QStringLiteral("lib/card.dart")));
    WorkspaceSession::ToolAction version = [](ProjectFolder project) {
        return AppVersion(std::move(project))
            .updateVersion(QStringLiteral("2.0.0"), QStringLiteral("3"));
    };
    await(session->runTool(QStringLiteral("Update Version"), version));
    // Four operations, newest first. Each entry holds the files as they were before the operation
    // in its label.
    EXPECT_EQ(historyLabels(),
              (QStringList{"Update Version", "Delete File", "Create File", "Save"}));

    // A change before a run or a build is recorded by the next writing operation, not by them.
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/extra.dart"), QStringLiteral("x"));
    await(session->runApp(desktop.id));
    await(session->build(QStringLiteral("apk")));
    EXPECT_EQ(session->statusMessage(), u"Success");
    // A run and a build have both succeeded since, and the count is still 4. The extra file
    // written before them is therefore in no snapshot yet.
    EXPECT_EQ(historyLabels().size(), 4);
    EXPECT_FALSE(terminal().contains(QLatin1String("> History:")));
}

TEST_F(WorkspaceSessionTest, AFailureOfTheHistoryIsShownAndTheOperationGoesOn)
{
    await(session->open());
    // Something in the history's place that is no repository.
    writeUtf8FileAtomically(folder + u'/' + ProjectHistory::folderName, QStringLiteral("x"));
    session->setEditorText(QStringLiteral("void main() {}\n"));
    // A plain file now has the name that the history folder needs, so recording fails before this
    // save. The save still has to go through, since losing the user's text would be worse than a
    // missing snapshot.
    await(session->save());
    EXPECT_EQ(session->statusMessage(), u"Success");
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/lib/main.dart")), u"void main() {}\n");
    // The position shows the order of steps: the running line first, then the attempt to record,
    // whose failure is printed, and then the save itself.
    EXPECT_TRUE(terminal().contains(QLatin1String("\n> Running Save...\n\n> History: Exception: ")))
        << terminal().toStdString();

    // A restore that fails is shown, never sent to the model.
    EXPECT_FALSE(session->statusIsError());
    // Restoring depends on the history entirely, so here the same fault ends the operation, while
    // for the save it was just a note.
    await(session->restoreSnapshot(QStringLiteral("0000000")));
    EXPECT_TRUE(session->statusMessage().startsWith(u"Exception: "))
        << session->statusMessage().toStdString();
    EXPECT_TRUE(session->statusIsError());
    EXPECT_TRUE(terminal().contains(QLatin1String("\n> Running Restore...\n")));
    EXPECT_FALSE(session->busy());
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_TRUE(solveDialogs.isEmpty());
}

TEST_F(WorkspaceSessionTest, ARestoreThatRemovesTheSelectedFileSelectsTheMainFile)
{
    await(session->open());
    await(session->createFile(QStringLiteral("card.dart")));
    ASSERT_EQ(session->selectedFile(), u"lib/card.dart");
    const std::vector<HistorySnapshot> snapshots = ProjectHistory(folder).snapshots();
    // Creating the file made this one snapshot, taken before the file existed. Restoring it
    // therefore removes the file.
    ASSERT_EQ(snapshots.size(), 1u);

    await(session->restoreSnapshot(snapshots[0].id));
    EXPECT_EQ(session->statusMessage(), u"Success");
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/lib/card.dart")));
    // The selected file is gone after the restore, so the session falls back to the main file, as
    // it does after a deletion.
    EXPECT_EQ(session->selectedFile(), u"lib/main.dart");
    EXPECT_FALSE(session->openTabs().contains(QStringLiteral("lib/card.dart")));
    EXPECT_EQ(session->editorText(), readUtf8File(folder + QStringLiteral("/lib/main.dart")));

    // Without an id, the newest snapshot: the restore itself is undone.
    await(session->restoreSnapshot(QString()));
    // The first restore recorded the state it replaced, so the list is now Restore, Create File.
    // The newest entry still has card.dart, and taking it brings the file back.
    EXPECT_EQ(session->statusMessage(), u"Success");
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/lib/card.dart")));
    EXPECT_TRUE(
        terminal().contains(QStringLiteral("Restored the files as they were before Restore")))
        << terminal().toStdString();
    EXPECT_EQ(session->editorText(), readUtf8File(folder + QStringLiteral("/lib/main.dart")));
}

// Every file whose open fails: the editor never holds another file's text under its name, so
// no save, mode switch or change of file can write that text into it.
TEST_F(WorkspaceSessionTest, AFileThatCannotBeOpenedIsNeverWritten)
{
    await(session->open());
    const QString main = folder + QStringLiteral("/lib/main.dart");
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00");
    writeFileAtomically(folder + QStringLiteral("/assets/logo.png"), png);
    // A lone byte E9 followed by a line break is not valid UTF-8, although it is a letter in
    // Latin-1. Decoding it leniently and saving again would change the file.
    const QByteArray latin1 = QByteArrayLiteral("// caf\xe9\n");
    writeFileAtomically(folder + QStringLiteral("/lib/latin1.dart"), latin1);
    // A tab whose file went away behind the program's back.
    writeUtf8FileAtomically(folder + QStringLiteral("/lib/gone.dart"), QStringLiteral("// gone\n"));
    // The file is opened while it still exists, so its tab is there when the file disappears on
    // the next line.
    await(session->selectFile(QStringLiteral("lib/gone.dart")));
    QFile::remove(folder + QStringLiteral("/lib/gone.dart"));
    await(session->toggleEditMode());

    const struct
    {
        QString relPath;
        // The bytes the file must still have at the end of its round. No value means that the file
        // is missing and must stay so.
        std::optional<QByteArray> bytes;
        QString reason;
    } cases[] = {
        {QStringLiteral("assets/logo.png"), png,
         QStringLiteral("assets/logo.png is not a text file")},
        {QStringLiteral("lib/latin1.dart"), latin1,
         QStringLiteral("lib/latin1.dart is not UTF-8 text")},
        {QStringLiteral("lib/gone.dart"), std::nullopt,
         QStringLiteral("File not found: lib/gone.dart")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relPath.toStdString());
        await(session->selectFile(QStringLiteral("lib/main.dart")));
        // Each round adds a line to what the last one saved, so main.dart ends with three "//
        // typed" lines. This keeps real unsaved edits in the editor at the moment of the change.
        const QString typed = session->editorText() + QStringLiteral("// typed\n");
        session->setEditorText(typed);
        await(session->selectFile(c.relPath));
        // Moving on saves the edits of the file being left, even though opening the next one then
        // fails.
        EXPECT_EQ(readUtf8File(main), typed);
        // The file that failed does become the selected one, with a reason and an empty editor.
        // The steps below therefore act on its name, which is what makes them a risk.
        EXPECT_EQ(session->selectedFile(), c.relPath);
        EXPECT_TRUE(session->openFailure().startsWith(c.reason))
            << session->openFailure().toStdString();
        EXPECT_TRUE(session->editorText().isEmpty());

        session->setEditorText(QStringLiteral("// never written\n"));
        // Text put into the editor while no file is open does not count as an edit. The save, the
        // two flips and the change of file that follow all find nothing to write.
        EXPECT_FALSE(session->hasUnsavedEdits());
        await(session->save());
        await(session->toggleEditMode());
        await(session->toggleEditMode());
        await(session->selectFile(QStringLiteral("lib/main.dart")));
        EXPECT_TRUE(session->openFailure().isEmpty());
        EXPECT_EQ(session->editorText(), typed);
        const QString path = folder + u'/' + c.relPath;
        // Bytes are compared and not text, so even a change of encoding or line ends would be
        // noticed.
        if (c.bytes)
            EXPECT_EQ(fileBytes(path), *c.bytes);
        else
            EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(endpoint.prompts().isEmpty());

    // An AI change while it is selected gives it no text either (the model is sent lib's text,
    // so the Latin-1 file goes first).
    QFile::remove(folder + QStringLiteral("/lib/latin1.dart"));
    await(session->selectFile(QStringLiteral("assets/logo.png")));
    endpoint.answer(answerWritingMain(solvedMain(1)));
    session->setPromptText(QStringLiteral("fix it"));
    await(session->updateApp());
    ASSERT_EQ(session->statusMessage(), u"Success") << terminal().toStdString();
    EXPECT_FALSE(session->openFailure().isEmpty());
    EXPECT_TRUE(session->editorText().isEmpty());
    await(session->save());
    // After an operation the session reads the selected file again. For this one that must fail as
    // before, or the save just above would have had text to write.
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/assets/logo.png")), png);
}

// A main file in another encoding opens as any such file does: its reason in plain words.
TEST_F(WorkspaceSessionTest, AMainFileInAnotherEncodingSaysSoPlainly)
{
    const QByteArray latin1 = QByteArrayLiteral("// caf\xe9\n");
    writeFileAtomically(folder + QStringLiteral("/lib/main.dart"), latin1);
    await(session->open());
    const QString reason = QStringLiteral(
        "lib/main.dart is not UTF-8 text (another encoding, such as Latin-1): the editor opens "
        "UTF-8 text only, so nothing of it is changed");
    EXPECT_EQ(session->openFailure(), reason);
    EXPECT_EQ(session->statusMessage(), reason);
    // The reason is shown as a status but not marked as an error: the project is open, and just
    // this file cannot be edited.
    EXPECT_FALSE(session->statusIsError());
    // The comparison is case-sensitive, so the "UTF-8" in the expected reason does not match it.
    EXPECT_FALSE(terminal().contains(QLatin1String("utf-8"))) << terminal().toStdString();
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/lib/main.dart")), latin1);
}

// A save that cannot land is the user's disk, not the app's code: it is shown, the edits stay
// in the field, the operation it came before does not run, and the model hears nothing of it.
TEST_F(WorkspaceSessionTest, ASaveThatFailsIsShownAndNeverReachesTheModel)
{
    await(session->open());
    const QString other = folder + QStringLiteral("/lib/other.dart");
    writeUtf8FileAtomically(other, QStringLiteral("// other\n"));
    await(session->selectFile(QStringLiteral("lib/other.dart")));
    session->setEditorText(QStringLiteral("// typed\n"));
    // The file is removed after the edit was typed, so the session still has text for a path that
    // no longer exists.
    QFile::remove(other);

    // Save never creates a file that was deleted after it was opened.
    await(session->save());
    // The save reports the failure itself instead of writing the text to a new file, because that
    // would undo a deletion made outside the program.
    EXPECT_TRUE(session->statusMessage().startsWith(
        QLatin1String("Exception: Error saving file: Exception: lib/other.dart no longer exists")))
        << session->statusMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(other));

    // Kept for comparison: the tool below would write the version into this file if it ran in
    // spite of the failed save.
    const QString pubspec = readUtf8File(folder + QStringLiteral("/pubspec.yaml"));
    WorkspaceSession::ToolAction version = [](ProjectFolder project) {
        return AppVersion(std::move(project))
            .updateVersion(QStringLiteral("2.0.0"), QStringLiteral("3"));
    };
    // The wrapper saves open edits before it starts an operation. When that fails it stops there,
    // so not even the running line appears, and the message names the file that is in the way.
    await(session->runTool(QStringLiteral("Update Version"), version));
    EXPECT_TRUE(session->statusMessage().startsWith(
        QLatin1String("Not run: the changes to lib/other.dart could not be saved: ")))
        << session->statusMessage().toStdString();
    EXPECT_TRUE(terminal().contains(QLatin1String("\n> Not run: the changes to lib/other.dart")));
    EXPECT_FALSE(terminal().contains(QLatin1String("> Running Update Version")));
    EXPECT_EQ(readUtf8File(folder + QStringLiteral("/pubspec.yaml")), pubspec);

    EXPECT_EQ(session->editorText(), u"// typed\n");
    EXPECT_TRUE(session->hasUnsavedEdits());
    EXPECT_FALSE(session->busy());
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_TRUE(solveDialogs.isEmpty());

    // Leaving says the same, and keeps the text for the user to decide.
    const std::optional<QString> failure = session->saveBeforeLeaving();
    // A value here is the reason why the save failed. No value means that nothing stands in the
    // way of leaving.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QLatin1String("no longer exists")));
    EXPECT_EQ(session->editorText(), u"// typed\n");
}

// Flattens the tree into a plain list, each folder before its contents, so a test can look for a
// path at whatever depth it is.
QStringList treePaths(const QList<FileTreeEntry> &entries)
{
    QStringList paths;
    for (const FileTreeEntry &entry : entries)
        paths << entry.relPath << treePaths(entry.children);
    return paths;
}

// Whatever an operation writes, the editor shows the open file as it is on disk afterwards and
// the explorer the new tree, so a later small edit and save keeps what the operation wrote.
TEST_F(WorkspaceSessionTest, TheEditorAndTheTreeFollowWhatAnOperationWrote)
{
    await(session->open());
    const QString pubspecPath = folder + QStringLiteral("/pubspec.yaml");
    // The image lies outside the project, as a file picked by a user would. The upload is expected
    // to put it in assets under the same file name.
    const QString logo = QDir(QDir::tempPath()).filePath(QStringLiteral("follow_logo.png"));
    writeFileAtomically(logo, QByteArrayLiteral("png"));
    // Both tools below write to pubspec.yaml, so it is the file to keep open. An editor that kept
    // its old text would undo their work at the next save.
    await(session->selectFile(QStringLiteral("pubspec.yaml")));

    const struct
    {
        QString label;
        WorkspaceSession::ToolAction tool;
        QString written;
    } cases[] = {
        {QStringLiteral("Update Version"),
         [](ProjectFolder project) {
             return AppVersion(std::move(project))
                 .updateVersion(QStringLiteral("2.0.0"), QStringLiteral("3"));
         },
         QStringLiteral("version: 2.0.0+3")},
        {QStringLiteral("Upload Assets"),
         [logo](ProjectFolder project) {
             return AssetUploader(std::move(project)).uploadAssets({logo});
         },
         QStringLiteral("assets/")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        await(session->runTool(c.label, c.tool));
        ASSERT_EQ(session->statusMessage(), u"Success") << terminal().toStdString();
        const QString onDisk = readUtf8File(pubspecPath);
        EXPECT_TRUE(onDisk.contains(c.written));
        // The editor must hold the tool's result before the edit below. With the older text,
        // appending a line and saving would remove "version: 2.0.0+3" again.
        EXPECT_EQ(session->editorText(), onDisk);
        session->setEditorText(onDisk + QStringLiteral("# ") + c.label + u'\n');
        await(session->save());
        EXPECT_EQ(readUtf8File(pubspecPath), onDisk + QStringLiteral("# ") + c.label + u'\n');
    }
    EXPECT_TRUE(
        treePaths(session->files().entries()).contains(QStringLiteral("assets/follow_logo.png")));

    // A file the model adds is in the tree at once; a restore shows the file as restored.
    const QString before = session->editorText();
    // The model's answer adds a new file and leaves the open pubspec.yaml alone, so this step is
    // about the tree and the restore after it is about the editor.
    endpoint.answer(QStringLiteral("```dart\n// File: added.dart\nclass Added {}\n```"));
    session->setPromptText(QStringLiteral("add a screen"));
    await(session->updateApp());
    ASSERT_EQ(session->statusMessage(), u"Success") << terminal().toStdString();
    EXPECT_TRUE(treePaths(session->files().entries()).contains(QStringLiteral("lib/added.dart")));
    // The newest entry was taken before the update, the next one before the last save. Going back
    // to index 1 therefore removes added.dart and also the "# Upload Assets" line; index 0 would
    // have left the open text as it was.
    await(session->restoreSnapshot(ProjectHistory(folder).snapshots().at(1).id));
    EXPECT_EQ(session->editorText(), readUtf8File(pubspecPath));
    EXPECT_NE(session->editorText(), before);
    EXPECT_FALSE(treePaths(session->files().entries()).contains(QStringLiteral("lib/added.dart")));
}

} // namespace

TEST_F(WorkspaceSessionTest, StopEndsOnlyItsOwnOperationAndTheWindowsRegistryEndsAll)
{
    // The builds would go on for a minute by themselves, so an early end in this test comes from a
    // stop.
    sdk.setLongRun(60);
    WorkspaceSession other(name, client);
    other.bind();
    QCoro::Task<OperationOutcome> mine = session->build(QStringLiteral("apk"));
    QCoro::Task<OperationOutcome> theirs = other.build(QStringLiteral("apk"));
    // Each build has two waiting processes, so four show that both are fully running. Stopping
    // before that would not prove which processes a stop ends.
    ASSERT_TRUE(QTest::qWaitFor([this] { return sdk.waitingProcessIds().size() == 4; }, 15000));

    session->stop();
    EXPECT_EQ(await(std::move(mine)).status, OperationOutcome::Status::Stopped);
    EXPECT_TRUE(session->statusIsError());
    // The other workspace's build goes on, its output still its own.
    EXPECT_TRUE(other.busy());
    // Two of the four must remain. The wait is needed because a process that was killed takes a
    // moment to disappear.
    EXPECT_TRUE(QTest::qWaitFor([this] { return sdk.livingWaitingProcesses().size() == 2; }, 5000))
        << sdk.livingWaitingProcesses().size();
    EXPECT_TRUE(other.liveOutput().started());
    // The live lines belong to one operation and are reset when it ends, while those of the other
    // session stay.
    EXPECT_FALSE(session->liveOutput().started());

    // Closing the window ends whatever its workspaces still run.
    OperationControls controls;
    // The registry is given the control of each session, and one call then stops them all. The
    // first session is idle by now, which shows that an entry with nothing to stop does no harm.
    controls.add(session->control());
    controls.add(other.control());
    controls.stopAll();
    EXPECT_EQ(await(std::move(theirs)).status, OperationOutcome::Status::Stopped);
    EXPECT_TRUE(QTest::qWaitFor([this] { return sdk.livingWaitingProcesses().isEmpty(); }, 5000));
}

TEST_F(WorkspaceSessionTest, StopEndsTheBuildWithEveryProcessItStartedAndSolvesNothing)
{
    sdk.setLongRun(60);
    QCoro::Task<OperationOutcome> build = session->build(QStringLiteral("apk"));
    // Both streams reach the live lines while the build runs.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The "Progress" lines and the "Note" lines come from different streams, so waiting
            // for both shows that neither is held back until the end.
            const QString shown = session->liveOutput().lines().join(u'\n');
            return shown.contains(QLatin1String("Progress 3")) &&
                   shown.contains(QLatin1String("Note 3"));
        },
        15000));
    // The live view keeps a limited number of lines, so a long build does not let it grow without
    // end.
    EXPECT_LE(session->liveOutput().lines().size(), LiveOutput::shownLines);
    const QList<qint64> processes = sdk.waitingProcessIds();
    // The command and the process it started. Killing the first alone would leave the second
    // running.
    ASSERT_EQ(processes.size(), 2);

    QElapsedTimer clock;
    clock.start();
    session->stop();
    await(std::move(build));
    // The build would last 60 seconds, so an end within 5 shows that it was cut short and not
    // waited for.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(session->statusMessage(), QLatin1String("Stopped"));
    EXPECT_TRUE(terminal().endsWith(QLatin1String("\n> Stopped by user\n")))
        << terminal().toStdString();
    // What the build printed before the stop stays, above the stop's line.
    EXPECT_TRUE(terminal().contains(QLatin1String("Progress 3\n"))) << terminal().toStdString();
    EXPECT_FALSE(terminal().contains(QLatin1String("Solving error")));
    EXPECT_TRUE(endpoint.prompts().isEmpty());
    EXPECT_EQ(session->attemptCount(), 0);
    EXPECT_FALSE(session->busy());
    // A stopped build is not counted as a build, just as a failed one is not.
    EXPECT_EQ(appBuilds(), 0);
    // A SIGKILL sent is not yet delivered: on a busy machine that takes a moment.
    EXPECT_TRUE(QTest::qWaitFor([this] { return sdk.livingWaitingProcesses().isEmpty(); }, 1000));

    // The stop ended with its chain: the next operation runs.
    sdk.setDelay(0);
    await(session->build(QStringLiteral("apk")));
    EXPECT_EQ(session->statusMessage(), QLatin1String("Success"));
}

TEST_F(WorkspaceSessionTest, StopWhileTheModelFixesAnErrorRunsNothingAfterTheFix)
{
    sdk.failOn(QStringLiteral("flutter run"));
    CannedResponse slowFix =
        FakeGenerativeEndpoint::answerResponse(answerWritingMain(solvedMain(1)));
    // The delay leaves time to stop while the request is under way. With an immediate answer the
    // loop could already have started the next run.
    slowFix.delay = std::chrono::milliseconds(800);
    endpoint.server().enqueue(slowFix);

    QCoro::Task<OperationOutcome> run = session->runApp(desktop.id);
    // Once the request is out: a stop before it would refuse to send it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return endpoint.generateRequests().size() == 1; }, 10000));
    // The count rises when the attempt begins, not when the fix arrives.
    EXPECT_EQ(session->attemptCount(), 1);
    session->stop();
    await(std::move(run));

    EXPECT_EQ(session->statusMessage(), QLatin1String("Stopped"));
    EXPECT_TRUE(terminal().endsWith(QLatin1String("\n> Stopped by user\n")));
    // The stop must be noticed between the fix and the new run. Otherwise the second run would
    // start after the user had ended the chain.
    EXPECT_FALSE(terminal().contains(QLatin1String("re-running app")));
    EXPECT_EQ(runCalls().size(), 1);
    EXPECT_EQ(endpoint.prompts().size(), 1);
    EXPECT_TRUE(solveDialogs.isEmpty());
    EXPECT_FALSE(session->busy());
}

TEST_F(WorkspaceSessionTest, StopWhileTheModelAnswersAnUpdateWritesNothing)
{
    CannedResponse slowAnswer =
        FakeGenerativeEndpoint::answerResponse(answerWritingMain(solvedMain(1)));
    // The answer takes 20 seconds and the check below allows 10, so the update has to give up the
    // request instead of waiting for the reply and then dropping it.
    slowAnswer.delay = std::chrono::seconds(20);
    endpoint.server().enqueue(slowAnswer);
    // The server signals that the request has arrived, so the stop falls after sending and before
    // the answer. The session is the connection's context object, so the connection ends with it.
    const QMetaObject::Connection stopOnRequest =
        QObject::connect(&endpoint.server(), &RecordingServer::requestReceived, session.get(),
                         [this] { session->stop(); });
    const QByteArray main = readFileBytes(folder + QStringLiteral("/lib/main.dart"));
    session->setPromptText(QStringLiteral("Make it say fixed 1"));

    QElapsedTimer clock;
    clock.start();
    await(session->updateApp());

    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(endpoint.generateRequests().size(), 1u);
    EXPECT_EQ(session->statusMessage(), QLatin1String("Stopped"));
    // Compared in full: between the running line and the stop there must be no error, no changed
    // file and no attempt to solve anything.
    EXPECT_EQ(terminal(), QLatin1String("\n> Running Update App...\n\n> Stopped by user\n"));
    EXPECT_EQ(readFileBytes(folder + QStringLiteral("/lib/main.dart")), main);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/api_response.txt")));
    EXPECT_TRUE(sdk.calls().isEmpty());
    EXPECT_FALSE(session->busy());

    // The stop ended with its operation: the next update is sent and written.
    QObject::disconnect(stopOnRequest);
    endpoint.answer(answerWritingMain(solvedMain(2)));
    // No prompt is set again, and a blank one would be refused. The stopped update must therefore
    // have left the text in place.
    await(session->updateApp());
    EXPECT_EQ(session->statusMessage(), QLatin1String("Success"));
    EXPECT_TRUE(
        readUtf8File(folder + QStringLiteral("/lib/main.dart")).contains(QLatin1String("fixed 2")));

    // Add Supabase, which runs outside the wrapper, stops the same way.
    endpoint.server().enqueue(slowAnswer);
    // The handler is connected again just for this request; the earlier one was removed so that it
    // would not stop the update in between.
    const QMetaObject::Connection stopAgain =
        QObject::connect(&endpoint.server(), &RecordingServer::requestReceived, session.get(),
                         [this] { session->stop(); });
    await(session->addSupabase(QStringLiteral("https://x.supabase.co"), QStringLiteral("key")));
    QObject::disconnect(stopAgain);
    EXPECT_EQ(session->statusMessage(), QLatin1String("Stopped"));
    EXPECT_TRUE(terminal().endsWith(QLatin1String("\n> Adding Supabase...\n\n> Stopped by user\n")))
        << terminal().toStdString();
    // The helper file comes from the model's answer, so its absence shows that nothing was written
    // after the stop.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/lib/_SupabaseHelper.dart")));
    EXPECT_FALSE(session->busy());
}
