// The command line's children end with it: a signal that ends the command ends them too, also a
// child that ignores the polite request, and none is left running under init.
#include "support/local_backend.h"
#include "support/quelvo_cli.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "toolchain/run_device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class CliChildren : public StarterProjectTest
{
protected:
    void SetUp() override
    {
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
        // The account has to exist before the login below, and a failure here is fatal because the
        // commands under test need a signed-in user.
        ASSERT_TRUE(backend
                        .createUser(QStringLiteral("cli-children@example.com"),
                                    QStringLiteral("secret-password-1"))
                        .is_object());
        quelvo.setEnvironment(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
        quelvo.setEnvironment(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
        const CliRun login =
            quelvo({"login", "--email", "cli-children@example.com"}, "secret-password-1\n");
        ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    }

    void TearDown() override
    {
        // A failed test must not leave its ten-minute stand-ins behind.
        for (const qint64 pid : sdk.livingWaitingProcesses())
            ::kill(pid_t(pid), SIGKILL);
    }

    LocalBackend backend;
    QuelvoCli quelvo;
};

} // namespace

TEST_F(CliChildren, ASignalThatEndsTheCommandEndsAChildThatIgnoresSigterm)
{
    // The three cases share the same expectations: a normal exit with code 130 and the stop
    // message as the last output.
    const struct
    {
        const char *name;
        QList<int> signalsSent; // the second 300 ms after the first
    } cases[] = {
        {"SIGTERM", {SIGTERM}},
        {"SIGHUP (terminal closed)", {SIGHUP}},
        {"Ctrl-C twice", {SIGINT, SIGINT}},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
    environment.insert(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
    // The stubborn folder comes first in PATH, so its tools are found before others of the same
    // name.
    environment.insert(QStringLiteral("PATH"), QStringLiteral(QUELVO_TEST_TOOLS_DIR "/stubborn:") +
                                                   environment.value(QStringLiteral("PATH")));
    for (const auto &c : cases) {
        // Ids from earlier cases stay at the front of the list, so the new ones are those from
        // this index on. With 2 ids recorded before, the wait is for 4, and mid(2) yields the new
        // pair.
        const qsizetype before = sdk.waitingProcessIds().size();
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QuelvoCli::program(), {QStringLiteral("run"), name, QStringLiteral("--device"),
                                         runDevices().first().id});
        // Closing the input gives the command an end of file instead of a pipe that stays open.
        cli.closeWriteChannel();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sdk.waitingProcessIds().size() == before + 2; }, 20000))
            << c.name << ": the stand-in's run did not start\n"
            << cli.readAllStandardError().toStdString();
        const QList<qint64> children = sdk.waitingProcessIds().mid(before);

        QElapsedTimer clock;
        // The clock starts before the first signal, so the 300 ms pause of the double Ctrl-C
        // counts towards the limit.
        clock.start();
        for (qsizetype i = 0; i < c.signalsSent.size(); ++i) {
            if (i > 0)
                QTest::qWait(300);
            ::kill(pid_t(cli.processId()), c.signalsSent[i]);
        }
        const bool ended = cli.waitForFinished(10000);
        EXPECT_TRUE(ended) << c.name;
        // A command that ignored the signals is killed here, so the checks below look at a
        // finished process and the next case can start.
        if (!ended) {
            cli.kill();
            cli.waitForFinished();
        }
        EXPECT_LT(clock.elapsed(), 5000) << c.name;
        // A normal exit means that the command caught the signal and shut down by itself; dying
        // from the signal would be reported as CrashExit.
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(cli.exitCode(), 130) << c.name;
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_TRUE(err.endsWith(QLatin1String("\n> Stopped by user\n"))) << c.name << "\n"
                                                                          << err.toStdString();

        // SIGKILL is on its way by then; its delivery takes a moment.
        const auto living = [&] {
            // Only this case's processes count, so a survivor of another case cannot fail this
            // one.
            QList<qint64> alive = sdk.livingWaitingProcesses();
            alive.removeIf([&](qint64 pid) { return !children.contains(pid); });
            return alive;
        };
        EXPECT_TRUE(QTest::qWaitFor([&] { return living().isEmpty(); }, 1000))
            << c.name << ": " << living().size() << " of the stand-in's processes still run";
        // Survivors have been reported by now. They are killed so that they do not run on beside
        // the next case.
        for (const qint64 pid : living())
            ::kill(pid_t(pid), SIGKILL);
    }
}

namespace {

// The environment of a running process, as NAME=value entries. A process in the middle of its
// exec (the stand-in's child becoming `sleep`) shows none for a moment.
QList<QByteArray> environmentOf(qint64 pid)
{
    // Written anew by each poll, so after the wait it holds the last reading, which is empty if
    // the process has gone or cannot be read.
    QByteArray bytes;
    // An empty answer fails the caller's checks, which name the process.
    (void)QTest::qWaitFor(
        [&] {
            QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
            bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return !bytes.isEmpty();
        },
        2000);
    // The entries end with a NUL, so the last element is empty: "A=1\0B=2\0" gives "A=1", "B=2"
    // and "". The caller's name check lets an empty entry pass.
    return bytes.split('\0');
}

} // namespace

// SIGKILL leaves the command no chance to stop anything: its children's groups end all the same,
// the leader and what it started. And none of them ever saw the model's settings, which only the
// local backend reads.
TEST_F(CliChildren, SigkillOfTheCommandEndsItsChildrenWhichNeverSeeTheModelSettings)
{
    // These are set in the command's own environment below, so they stay out of its children only
    // if the command removes them before starting one.
    const QStringList modelSettings{"GEMINI_API_KEY",
                                    "QUELVO_OPENAI_API_KEY",
                                    "QUELVO_OPENAI_BASE_URL",
                                    "QUELVO_OPENAI_MODEL",
                                    "QUELVO_MODEL_PROVIDER",
                                    "QUELVO_GEMINI_MODEL",
                                    "QUELVO_GEMINI_BASE_URL",
                                    "QUELVO_MODEL_TIMEOUT",
                                    "QUELVO_FREE_CALLS_PER_DAY",
                                    "QUELVO_RATE_LIMIT_PER_MINUTE",
                                    "QUELVO_JWT_SECRET"};
    const struct
    {
        const char *name;
        QStringList arguments;
        const char *switchName; // the stand-in's switch that keeps the call running
        const char *switchValue;
    } cases[] = {
        {"a run that stays",
         {QStringLiteral("run"), name, QStringLiteral("--device"), runDevices().first().id},
         "QUELVO_FAKE_FLUTTER_RUN_STAYS",
         "1"},
        {"a slow build",
         {QStringLiteral("build"), name, QStringLiteral("apk")},
         "QUELVO_FAKE_SDK_SLEEP",
         "600"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUELVO_BACKEND_URL"), backend.baseUrl());
        environment.insert(QStringLiteral("QUELVO_ANON_KEY"), backend.anonKey());
        environment.insert(QString::fromLatin1(c.switchName), QString::fromLatin1(c.switchValue));
        // The value carries the name, as in "secret-of-GEMINI_API_KEY", so a leaked entry is easy
        // to recognise in the failure message.
        for (const QString &setting : modelSettings)
            environment.insert(setting, QStringLiteral("secret-of-") + setting);
        const qsizetype before = sdk.waitingProcessIds().size();
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QuelvoCli::program(), c.arguments);
        cli.closeWriteChannel();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sdk.waitingProcessIds().size() == before + 2; }, 20000))
            << "the stand-in did not start waiting\n"
            << cli.readAllStandardError().toStdString();
        const QList<qint64> children = sdk.waitingProcessIds().mid(before);

        // The environments have to be read before the kill, because /proc/<pid> disappears with
        // its process.
        for (const qint64 pid : children) {
            const QList<QByteArray> entries = environmentOf(pid);
            // The switch is known to be set, for example "QUELVO_FAKE_SDK_SLEEP=600". Finding it
            // proves that the environment was really read; otherwise an empty answer would pass
            // the search for model settings unnoticed.
            EXPECT_TRUE(entries.contains(QByteArray(c.switchName) + '=' + c.switchValue))
                << "the environment of " << pid << " was not read";
            for (const QByteArray &entry : entries) {
                const QString variable = QString::fromUtf8(entry.left(entry.indexOf('=')));
                EXPECT_FALSE(modelSettings.contains(variable)) << pid << " has " << entry.data();
            }
        }

        ::kill(pid_t(cli.processId()), SIGKILL);
        EXPECT_TRUE(cli.waitForFinished(5000));
        const auto living = [&] {
            QList<qint64> alive = sdk.livingWaitingProcesses();
            alive.removeIf([&](qint64 pid) { return !children.contains(pid); });
            return alive;
        };
        // The wait is longer than the 1000 ms of the other test: there the command has already
        // sent its kill when it exits, here it dies without being able to send one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return living().isEmpty(); }, 5000))
            << living().size() << " of the stand-in's processes outlived the command";
        for (const qint64 pid : living())
            ::kill(pid_t(pid), SIGKILL);
    }
}
