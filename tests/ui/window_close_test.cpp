// Closing the window (once the user agreed to stop what runs) ends every child its workspaces
// run, also one that ignores SIGTERM, before the program is gone: the window goes away with the
// program's end, when no event loop is left to run the kill that follows the polite request.
#include "workspace_fixture.h"

#include "toolchain/run_device.h"

#include <QElapsedTimer>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

class WindowCloseTest : public WorkspaceFixture
{
protected:
    void TearDown() override
    {
        qputenv("PATH", m_path);
        // A failed test must not leave its ten-minute stand-ins behind.
        for (const qint64 pid : sdk.livingWaitingProcesses())
            ::kill(pid_t(pid), SIGKILL);
    }

    const QByteArray m_path = qgetenv("PATH");
};

} // namespace

TEST_F(WindowCloseTest, ClosingTheWindowEndsEveryChildBeforeTheProgramEnds)
{
    const struct
    {
        const char *name;
        bool ignoresSigterm;
        // Milliseconds from the close to the window gone: a child that ignores the request
        // still has its grace of 2 s to close its app.
        qint64 closesAfter;
        qint64 closesWithin;
    } cases[] = {
        {"a run that ends on SIGTERM", false, 0, 1000},
        {"a run that ignores SIGTERM", true, 1900, 3000},
    };
    for (const auto &c : cases) {
        WorkspaceScreen *screen = openWorkspace();
        ASSERT_NE(screen, nullptr) << c.name;
        if (c.ignoresSigterm)
            qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR "/stubborn:") + m_path);
        else
            sdk.setDelay(600);
        const qsizetype before = sdk.waitingProcessIds().size();
        QCoro::Task<OperationOutcome> run = screen->session()->runApp(runDevices().first().id);
        UI_WAIT_UNTIL(sdk.waitingProcessIds().size() == before + 2);
        const QList<qint64> children = sdk.waitingProcessIds().mid(before);

        // Asked first; then closed, and gone as at the program's end, without another turn of
        // the event loop.
        ui.shell->close();
        UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("stopAndCloseDialog"));
        QPushButton *stopAndClose = ui.dialog()->button(QStringLiteral("Stop and Close"));
        QElapsedTimer clock;
        clock.start();
        UiHarness::click(stopAndClose);
        ui.shell.reset();
        const qint64 closing = clock.elapsed();
        EXPECT_GE(closing, c.closesAfter) << c.name;
        EXPECT_LT(closing, c.closesWithin) << c.name;

        const auto living = [&] {
            QList<qint64> alive = sdk.livingWaitingProcesses();
            alive.removeIf([&](qint64 pid) { return !children.contains(pid); });
            return alive;
        };
        // SIGKILL is on its way by then; its delivery takes a moment.
        for (int i = 0; i < 100 && !living().isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(living().isEmpty())
            << c.name << ": " << living().size() << " of the run's processes still run";

        qputenv("PATH", m_path);
        qunsetenv("QUELVO_FAKE_SDK_SLEEP");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
