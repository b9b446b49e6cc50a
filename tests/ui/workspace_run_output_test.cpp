// What the workspace tells while and after something runs: a fast run's whole output in the
// terminal and the busy layer's box, the status after a refusal for credits, and closing the
// window while an operation goes on.

#include "workspace_fixture.h"

#include "screens/workspace/operation_progress.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/side_pane.h"
#include "screens/workspace/terminal_pane.h"
#include "screens/workspace/workspace_dialogs.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "toolchain/run_device.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {

// Adds the one step these tests share, starting a run by way of the toolbar and the platform
// dialog.
class WorkspaceRunOutputTest : public WorkspaceFixture
{
protected:
    // Clicks through the widgets instead of calling the session, so the run starts as a user's
    // would. Nothing waits between the two clicks: the platform dialog has to be open by the time
    // the click on "Run" returns.
    void runOnDesktop(WorkspaceScreen *screen)
    {
        UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Run")));
        UiHarness::click(UiHarness::button(ui.dialog(), runDevices().first().operationLabel));
    }
};

// Compares the whole text of each label, so a question that only contains the expected words does
// not count.
bool dialogSays(ScreenDialog *dialog, const QString &text)
{
    // With no dialog open the answer is false, which fails the caller's expectation instead of
    // crashing the test.
    if (!dialog)
        return false;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

} // namespace

TEST_F(WorkspaceRunOutputTest, ABurstOfTwentyThousandLinesKeepsItsFirstLine)
{
    sdk.setAppRuns(20000);
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    runOnDesktop(screen);

    // The layer's box shows the newest lines and scrolls back to earlier ones.
    OperationProgress *card = screen->operationProgress();
    UI_WAIT_UNTIL(card->linesLabel()->text().contains(QLatin1String("flutter: App line 20000")));
    QScrollBar *bar = card->linesView()->verticalScrollBar();
    // Equality alone would hold for a bar with nothing to scroll, where value and maximum are both
    // 0, so the range must have grown first.
    UI_WAIT_UNTIL(bar->maximum() > 0 && bar->value() == bar->maximum());
    EXPECT_TRUE(card->linesLabel()->text().contains(QLatin1String("flutter: App line 19600\n")));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(bar->value(), 0);

    // The run is still going after its last line, so it takes "Stop" to end it and to put ">
    // Stopped by user" in the terminal.
    UiHarness::click(card->stopButton());
    UI_WAIT_UNTIL(!screen->session()->busy());
    const QString shown = screen->sidePane()->terminal()->toPlainText();
    EXPECT_EQ(shown, screen->session()->terminal().text());
    const QStringList inOrder = {
        QStringLiteral("\n> Running ") + runDevices().first().operationLabel +
            QStringLiteral("...\n"),
        QStringLiteral("\nflutter: App line 1\n"), QStringLiteral("\nflutter: App line 2\n"),
        QStringLiteral("\nflutter: App line 20000\n"), QStringLiteral("\n> Stopped by user\n")};
    qsizetype at = 0;
    for (const QString &part : inOrder) {
        SCOPED_TRACE(part.toStdString());
        const qsizetype found = shown.indexOf(part, at);
        // indexOf gives -1 for a missing part, which is below any value of at, so absence and
        // wrong order both fail here.
        ASSERT_GE(found, at);
        at = found + 1;
    }
    EXPECT_FALSE(shown.contains(QLatin1String("left out")));
}

// "No Credits Available" cancelled: nothing runs, the status says so and the chip shows the
// balance that refused.
TEST_F(WorkspaceRunOutputTest, AfterNoCreditsTheStatusAndTheChipTellTheTruth)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    // Spent elsewhere after the workspace read 20.
    ui.backend.setProfile(userId, Json{{"credits", 0}});
    PromptPanel *panel = screen->promptPanel();
    UiHarness::click(panel->header());
    // Typing waits until the panel has reached its open height, because the field lies inside it.
    UI_WAIT_UNTIL(panel->height() == 200);
    panel->promptField()->setFocus();
    QTest::keyClicks(panel->promptField(), QStringLiteral("Add a cart"));
    UiHarness::click(panel->updateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);

    EXPECT_FALSE(screen->session()->busy());
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("No Credits Available"));
    UI_EXPECT_EVENTUALLY(panel->creditsLabel()->text() == QStringLiteral("Credits: 0"));
    // The refusal comes before the model is asked, so no prompt may have reached it.
    EXPECT_TRUE(model.prompts().isEmpty());
}

// Closing the window while something runs asks first, in the words of what runs; "Stay" keeps
// it running, "Stop and Close" ends it with the window.
TEST_F(WorkspaceRunOutputTest, ClosingTheWindowWhileSomethingRunsAsksFirst)
{
    const struct
    {
        const char *name;
        std::function<void(WorkspaceScreen *)> start;
        QString question;
    } cases[] = {
        {"a run",
         [this](WorkspaceScreen *screen) {
             sdk.setAppRuns(0);
             runOnDesktop(screen);
         },
         QStringLiteral("A run is in progress. Stop it and close?")},
        {"a build",
         [this](WorkspaceScreen *screen) {
             sdk.setDelay(600);
             UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Build")));
             UiHarness::click(UiHarness::button(ui.dialog(), QStringLiteral("Android APK")));
         },
         QStringLiteral("A build is in progress. Stop it and close?")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WorkspaceScreen *screen = openWorkspace();
        ASSERT_NE(screen, nullptr);
        c.start(screen);
        // The session can be busy before the process is up. Without the second condition the last
        // wait of the loop, for no living process, could pass without anything having been
        // stopped.
        UI_WAIT_UNTIL(screen->session()->busy() && !sdk.livingWaitingProcesses().isEmpty());
        QWidget *window = screen->window();

        window->close();
        UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("stopAndCloseDialog"));
        EXPECT_TRUE(dialogSays(ui.dialog(), c.question));
        EXPECT_TRUE(window->isVisible());
        UiHarness::click(ui.dialog()->button(QStringLiteral("Stay")));
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(screen->session()->busy());

        window->close();
        UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("stopAndCloseDialog"));
        UiHarness::click(ui.dialog()->button(QStringLiteral("Stop and Close")));
        // Checked without a wait: the window has to be gone when the click returns, while the
        // processes below are given time to end.
        EXPECT_FALSE(window->isVisible());
        UI_WAIT_UNTIL(sdk.livingWaitingProcesses().isEmpty());
        sdk.stopFailing();
        // The environment belongs to the whole test process, so a variable left set would reach
        // whatever runs next.
        qunsetenv("QUELVO_FAKE_SDK_SLEEP");
    }
}
