// The program's start inside the engine, as the engine runs it: the platform services, its own
// local backend, the client with the saved sign-in, the first screen; and the view it shows when
// it cannot start.
#include "ui_harness.h"

#include "fake_engine.h"

#include "support/console_capture.h"
#include "support/quelvo_cli.h"
#include "support/task_helpers.h"
#include "support/test_http.h"

#include "backend/account_service.h"
#include "backend/local_backend_announcement.h"
#include "backend/local_backend_process.h"
#include "backend/registration_form.h"
#include "core/platform.h"
#include "plugin_channels.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_header.h"
#include "screens/home/home_screen.h"
#include "screens/widgets/network_image.h"
#include "shell/app_shell.h"
#include "shell/app_startup.h"
#include "shell/auth_gate.h"
#include "shell/notice_bar.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>

namespace {

// Points the user's data folder somewhere else for as long as it lives.
class DataHome
{
public:
    explicit DataHome(const QString &path) : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    ~DataHome() { qputenv("XDG_DATA_HOME", m_saved); }
    DataHome(const DataHome &) = delete;
    DataHome &operator=(const DataHome &) = delete;

private:
    QByteArray m_saved;
};

class AppStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!BackendConfig::fromBuildAndEnvironment().baseUrl.isEmpty())
            GTEST_SKIP() << "a backend is configured: the program starts no local backend";
    }

    void TearDown() override
    {
        endApp();
        // The services that reach the engine's plugins go with it.
        Platform::setFilePicker(nullptr);
        Platform::setImagePicker(nullptr);
        Platform::setUrlOpener(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs the start-up in a new engine to its end: what the engine then shows.
    QWidget *start()
    {
        engine = std::make_unique<FakeEngine>();
        auto *startup = new AppStartup(engine.get());
        await(startup->run());
        return engine->root;
    }

    // The engine ends the app; waits until a local backend it started has ended too.
    void endApp()
    {
        const auto *local = engine ? engine->findChild<LocalBackendProcess *>() : nullptr;
        const qint64 pid = local ? local->processId() : 0;
        engine.reset();
        if (pid > 0) {
            UI_EXPECT_EVENTUALLY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        }
        // Its process object goes once the process has ended.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<FakeEngine> engine;
    FakeSdk sdk;
};

} // namespace

TEST_F(AppStartupTest, StartsItsLocalBackendAndTheGateFollowsTheSavedSignIn)
{
    auto *shell = qobject_cast<AppShell *>(start());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(engine->view()->isVisible());
    const BackendConfig config = BackendClient::instance()->config();
    EXPECT_TRUE(config.baseUrl.startsWith(QStringLiteral("http://127.0.0.1:")))
        << config.baseUrl.toStdString();
    EXPECT_TRUE(
        QFileInfo::exists(LocalBackendProcess::defaultDataFolder() + QStringLiteral("/quelvo.db")));
    auto *gate = qobject_cast<AuthGate *>(shell->navigator()->topScreen());
    ASSERT_NE(gate, nullptr);
    EXPECT_NE(qobject_cast<LoginScreen *>(gate->currentScreen()), nullptr);

    // The platform's services reach the engine's plugins, and sign-in links are listened for.
    ASSERT_NE(Platform::urlOpener(), nullptr);
    Platform::urlOpener()->openUrl(QUrl(QStringLiteral("https://example.com/guide")));
    ASSERT_FALSE(engine->calls.empty());
    EXPECT_EQ(engine->calls.back().channel, QString::fromLatin1(PluginChannels::urlLauncher));
    EXPECT_TRUE(engine->handlers.contains(QString::fromLatin1(PluginChannels::appLinks)));

    // An account made on that backend signs in; the gate follows to the home screen.
    RegistrationForm form;
    form.fullName = QStringLiteral("Ada Lovelace");
    form.email = QStringLiteral("ada@example.com");
    form.password = form.passwordConfirmation = QStringLiteral("correct horse");
    EXPECT_EQ(await(AccountService().signUp(form)), SignUpOutcome::Created);
    UI_WAIT_UNTIL(qobject_cast<HomeScreen *>(gate->currentScreen()) != nullptr);

    // The command line, with no configuration, finds the program's backend and its sign-in.
    const QString announcement = LocalBackendAnnouncement::defaultPath();
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    ASSERT_TRUE(QFileInfo::exists(announcement));
    EXPECT_FALSE(QFile::permissions(announcement) & others);
    if (QuelvoCli::isBuilt()) {
        QuelvoCli cli;
        cli.unsetEnvironment(QStringLiteral("QUELVO_BACKEND_URL"));
        cli.unsetEnvironment(QStringLiteral("QUELVO_ANON_KEY"));
        const CliRun whoami = cli({"whoami"});
        EXPECT_EQ(whoami.exitCode, 0) << whoami.err.toStdString();
        EXPECT_EQ(whoami.out, "{\"full_name\":\"Ada Lovelace\",\"projects\":5,\"credits\":20}\n");
    }

    // The engine ends the app, and the local backend with it; the announcement goes too.
    endApp();
    EXPECT_FALSE(QFileInfo::exists(announcement));
    EXPECT_EQ(TestHttp::send("GET", config.baseUrl + QStringLiteral("/rest/v1/")).status, 0);

    // The next start finds the saved sign-in and the account on the same data.
    shell = qobject_cast<AppShell *>(start());
    ASSERT_NE(shell, nullptr);
    gate = qobject_cast<AuthGate *>(shell->navigator()->topScreen());
    ASSERT_NE(gate, nullptr);
    auto *home = qobject_cast<HomeScreen *>(gate->currentScreen());
    ASSERT_NE(home, nullptr);
    UI_WAIT_UNTIL(home->header()->avatarText() == QStringLiteral("A"));
    EXPECT_EQ(home->header()->creditsChipText(), QStringLiteral("Credits: 20"));
}

// The local backend ends by itself (a crash; here SIGKILL): the window starts it again on the
// same address, tells the user once, and the account goes on working.
TEST_F(AppStartupTest, ALocalBackendThatEndsIsStartedAgainAndTheUserIsToldOnce)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "ended here with SIGKILL";
#else
    auto *shell = qobject_cast<AppShell *>(start());
    ASSERT_NE(shell, nullptr);
    const auto *local = engine->findChild<LocalBackendProcess *>();
    ASSERT_NE(local, nullptr);
    const qint64 pid = local->processId();
    const QString baseUrl = BackendClient::instance()->config().baseUrl;
    ASSERT_GT(pid, 0);

    ::kill(pid_t(pid), SIGKILL);
    UI_WAIT_UNTIL(shell->noticeBar()->text().contains(QLatin1String("started again")));
    EXPECT_EQ(shell->noticeBar()->kind(), NoticeKind::Error);
    EXPECT_TRUE(local->isRunning());
    EXPECT_NE(local->processId(), pid);
    EXPECT_EQ(BackendClient::instance()->config().baseUrl, baseUrl);

    RegistrationForm form;
    form.fullName = QStringLiteral("Ada Lovelace");
    form.email = QStringLiteral("ada@example.com");
    form.password = form.passwordConfirmation = QStringLiteral("correct horse");
    EXPECT_EQ(await(AccountService().signUp(form)), SignUpOutcome::Created);
    // The command line finds the backend that runs now.
    EXPECT_TRUE(await(LocalBackendAnnouncement().findAnswering()));
#endif
}

// The local backend needs tens of milliseconds to start; the window does not wait for it. What the
// first screen asks of it meanwhile waits and then arrives.
TEST_F(AppStartupTest, TheFirstScreenComesBeforeTheLocalBackendHasStarted)
{
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "with a saved sign-in" : "without a saved sign-in");
        engine = std::make_unique<FakeEngine>();
        auto *startup = new AppStartup(engine.get());
        QCoro::Task<> run = startup->run();
        auto *shell = qobject_cast<AppShell *>(engine->root);
        ASSERT_NE(shell, nullptr);
        auto *gate = qobject_cast<AuthGate *>(shell->navigator()->topScreen());
        ASSERT_NE(gate, nullptr);
        EXPECT_TRUE(BackendClient::instance()->config().baseUrl.isEmpty());
        if (!signedIn) {
            EXPECT_NE(qobject_cast<LoginScreen *>(gate->currentScreen()), nullptr);
            RegistrationForm form;
            form.fullName = QStringLiteral("Ada Lovelace");
            form.email = QStringLiteral("ada@example.com");
            form.password = form.passwordConfirmation = QStringLiteral("correct horse");
            // Asked before the backend is known: it waits for it.
            EXPECT_EQ(await(AccountService().signUp(form)), SignUpOutcome::Created);
            await(std::move(run));
            UI_WAIT_UNTIL(qobject_cast<HomeScreen *>(gate->currentScreen()) != nullptr);
            endApp();
            continue;
        }
        auto *home = qobject_cast<HomeScreen *>(gate->currentScreen());
        ASSERT_NE(home, nullptr);
        await(std::move(run));
        const QString baseUrl = BackendClient::instance()->config().baseUrl;
        EXPECT_TRUE(baseUrl.startsWith(QStringLiteral("http://127.0.0.1:")))
            << baseUrl.toStdString();
        // Its opening reads waited for the backend, and the logo has the address it handed over.
        UI_WAIT_UNTIL(home->header()->avatarText() == QStringLiteral("A"));
        EXPECT_EQ(home->header()->creditsChipText(), QStringLiteral("Credits: 20"));
        auto *logo = home->header()->findChild<NetworkImage *>(QStringLiteral("homeLogo"));
        ASSERT_NE(logo, nullptr);
        EXPECT_NE(logo->state(), NetworkImage::State::Empty);
    }
}

TEST_F(AppStartupTest, WhenItCannotStartTheWindowSaysWhy)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        std::function<QString()> dataHome; // prepares the user's data folder
        QString message;                   // the failure view's reason starts with this
    };
    const Case cases[] = {
        {"the data folder cannot be made",
         [&] {
             const QString blocked = dir.filePath(QStringLiteral("a-file"));
             QFile file(blocked);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return blocked;
         },
         QStringLiteral("FileSystemException: Creation failed, path = '") +
             dir.filePath(QStringLiteral("a-file/quelvo/backend")) + u'\''},
        {"the local backend cannot open its data",
         [&] {
             const QString home = dir.filePath(QStringLiteral("data"));
             // A folder where the database file belongs.
             EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/quelvo/backend/quelvo.db")));
             return home;
         },
         QStringLiteral("Exception: The local backend did not start: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DataHome dataHome(c.dataHome());
        ConsoleCapture console;
        QWidget *root = start();
        auto *view = qobject_cast<QLabel *>(root);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->objectName(), QStringLiteral("startFailure"));
        EXPECT_TRUE(
            view->text().startsWith(QStringLiteral("Quelvo could not start.\n\n") + c.message))
            << view->text().toStdString();
        EXPECT_TRUE(view->isVisible());
        EXPECT_TRUE(console.text().contains(QStringLiteral("Start-up failed: ") + c.message))
            << console.text().toStdString();
        endApp();
    }
}
