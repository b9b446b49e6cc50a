// The test harness itself: a task that throws or hangs fails its test quickly and by name, Qt's
// warnings of a faulty child process fail the test, and each test starts in a HOME of its own.
#include "core/errors.h"
#include "core/platform.h"
#include "projects/project_store.h"
#include "support/task_helpers.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QCoro::Task<int> failsAfterASuspension()
{
    // Not a QTimer's timeout through qCoro: Qt hands its private-signal tag over as a null
    // reference, which UBSan rightly reports.
    co_await QCoro::sleepFor(10ms);
    throw Failure(QStringLiteral("set-up failed"));
}

// Waits for a signal nobody sends.
QCoro::Task<> neverEnds()
{
    static QTimer *const idle = new QTimer;
    co_await qCoro(idle, &QTimer::timeout);
}

void awaitAHang()
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(await(neverEnds(), QStringLiteral("the planted hang"), 200ms), AwaitTimeout);
    EXPECT_LT(elapsed.elapsed(), 5000);
}

void destroyARunningProcess()
{
    QProcess process;
#ifdef Q_OS_WIN
    process.start(QStringLiteral("cmd.exe"), {}); // reads commands from its open standard input
#else
    process.start(QStringLiteral("sleep"), {QStringLiteral("30")});
#endif
    ASSERT_TRUE(process.waitForStarted());
}

TEST(TestHarness, AwaitRethrowsWhatTheTaskThrew)
{
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(failureMessageOf(failsAfterASuspension()), QStringLiteral("set-up failed"));
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST(TestHarness, AHangFailsAtTheDeadlineNamingWhatHung)
{
    EXPECT_NONFATAL_FAILURE(awaitAHang(), "waiting for the planted hang (at ");
}

TEST(TestHarness, AChildProcessLeftRunningFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(destroyARunningProcess(), "QProcess: Destroyed while process");
}

// Run twice: each run must find a HOME, Documents folder and preferences nobody wrote to.
class FreshHome : public ::testing::TestWithParam<int>
{
};

TEST_P(FreshHome, EachTestStartsWithItsOwnFolders)
{
#ifdef Q_OS_WIN
    const QString marker = qEnvironmentVariable("QUELVO_HOME") + QStringLiteral("/marker");
#else
    const QString marker = QDir::homePath() + QStringLiteral("/marker");
#endif
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_FALSE(QDir(ProjectStore::projectsRoot()).exists());
    EXPECT_FALSE(Platform::preferences()->value(QStringLiteral("marker")).has_value());

    QFile(marker).open(QIODevice::WriteOnly);
    QDir().mkpath(ProjectStore::projectsRoot());
    Platform::preferences()->setValue(QStringLiteral("marker"), QStringLiteral("written"));
}

INSTANTIATE_TEST_SUITE_P(Twice, FreshHome, ::testing::Values(1, 2));

} // namespace
