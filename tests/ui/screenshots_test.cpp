// Pictures of the screens as a user sees them, for a person to look at: run with
// QUELVO_SCREENSHOT_DIR set (under xvfb-run with QT_QPA_PLATFORM=xcb for a real window);
// without it the test is skipped.
#include "ui_harness.h"

#include "support/recording_server.h"

#include "screens/code_gen_screen.h"
#include "screens/home_dialogs.h"
#include "screens/home_screen.h"
#include "screens/login_screen.h"
#include "screens/register_screen.h"

#include <QPlainTextEdit>

namespace {

void save(QWidget *window, const QString &name)
{
    // Let layouts, images and animations settle for a moment.
    QTest::qWait(300);
    const QString path =
        qEnvironmentVariable("QUELVO_SCREENSHOT_DIR") + u'/' + name + QStringLiteral(".png");
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
}

} // namespace

TEST(ScreenshotsTest, LoginRegisterHomeAndCodeGeneration)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    UiHarness ui;
    FakeSdk sdk;

    ui.open(new LoginScreen);
    auto *login = ui.top<LoginScreen>();
    UiHarness::type(UiHarness::field(login, QStringLiteral("Email")),
                    QStringLiteral("ada@example.com"));
    UiHarness::type(UiHarness::field(login, QStringLiteral("Password")), QStringLiteral("wrong"));
    UiHarness::click(UiHarness::button(login, QStringLiteral("Login")));
    UI_WAIT_UNTIL(!login->isBusy());
    save(ui.shell.get(), QStringLiteral("login"));

    UiHarness::click(
        UiHarness::button(login, QStringLiteral("Don\u2019t have an account? Register")));
    auto *registerScreen = ui.top<RegisterScreen>();
    UiHarness::type(UiHarness::field(registerScreen, QStringLiteral("Full Name")),
                    QStringLiteral("Ada Lovelace"));
    save(ui.shell.get(), QStringLiteral("register"));
    ui.shell.reset();

    const QString userId = ui.signedInUser();
    for (const char *name :
         {"todo_list", "Weather_Station", "habit_tracker_with_a_rather_long_name_indeed", "notes"})
        await(ProjectStore::createProject(QString::fromUtf8(name)));
    ui.open(new HomeScreen);
    auto *home = ui.top<HomeScreen>();
    UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                  home->profile().credits.has_value());
    save(ui.shell.get(), QStringLiteral("home"));
    home->openCreateDialog();
    save(ui.shell.get(), QStringLiteral("home_create_dialog"));
    ui.navigator()->pop();
    ui.shell->resize(700, 720);
    save(ui.shell.get(), QStringLiteral("home_700"));
    ui.shell.reset();

    ui.open(new HomeScreen);
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("todo_list"));
    auto *codeGen = ui.top<CodeGenScreen>();
    UI_WAIT_UNTIL(!codeGen->templatesLoading() && codeGen->credits() > 0);
    QTest::keyClicks(codeGen->descriptionField(),
                     QStringLiteral("A todo list app with a blue theme"));
    save(ui.shell.get(), QStringLiteral("code_gen"));

    // A generation whose answer comes late shows the busy overlay, then the workspace route.
    RecordingServer model;
    CannedResponse answer = CannedResponse::json(
        200,
        Json{{"candidates",
              Json::array({Json{
                  {"content",
                   Json{{"parts",
                         Json::array({Json{{"text", "// File: main.dart\nvoid main() {}"}}})}}}}})},
             {"usageMetadata",
              Json{{"promptTokenCount", 1}, {"candidatesTokenCount", 1}, {"totalTokenCount", 2}}}});
    answer.delay = std::chrono::milliseconds(1500);
    model.enqueue(answer);
    ui.setImportant(QStringLiteral("apiUrl"), model.baseUrl() + QStringLiteral("/generate"));
    UiHarness::click(codeGen->generateButton());
    UI_WAIT_UNTIL(codeGen->isBusy());
    save(ui.shell.get(), QStringLiteral("code_gen_busy"));
    UI_WAIT_UNTIL(ui.navigator()->topScreen() != codeGen);
    save(ui.shell.get(), QStringLiteral("workspace_after_generation"));

    ui.backend.setProfile(userId, Json{{"credits", 0}});
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("notes"));
    codeGen = ui.top<CodeGenScreen>();
    UI_WAIT_UNTIL(!codeGen->templatesLoading());
    UiHarness::click(codeGen->generateButton());
    UI_WAIT_UNTIL(ui.navigator()->topDialog() != nullptr);
    save(ui.shell.get(), QStringLiteral("code_gen_no_credits"));
    ui.shell.reset();

    sdk.failOn(QStringLiteral("flutter --version"));
    ui.open(new HomeScreen);
    UI_WAIT_UNTIL(ui.navigator()->topDialog() != nullptr);
    save(ui.shell.get(), QStringLiteral("home_flutter_missing"));
}
