#include "ui_harness.h"

#include "support/fake_generative_endpoint.h"
#include "support/recording_url_opener.h"
#include "support/task_helpers.h"

#include "screens/auth/login_screen.h"
#include "screens/code_gen/code_gen_screen.h"
#include "screens/home/home_dialogs.h"
#include "screens/home/home_header.h"
#include "screens/home/home_screen.h"
#include "screens/home/project_card.h"
#include "screens/home/project_grid.h"
#include "screens/workspace/workspace_screen.h"
#include "screens/workspace/workspace_toolbar.h"
#include "shell/auth_gate.h"

#include "core/files.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

#include <functional>

namespace {

class HomeScreenTest : public ::testing::Test
{
protected:
    void SetUp() override { userId = ui.signedInUser(); }

    // Opens the home screen and waits for its opening tasks.
    HomeScreen *openHome(QSize size = {1280, 720})
    {
        ui.open(new HomeScreen, size);
        auto *home = ui.top<HomeScreen>();
        EXPECT_NE(home, nullptr);
        UI_EXPECT_EVENTUALLY(home->profile().credits.has_value() && !home->isCheckingToolchain() &&
                             !home->isBusy());
        return home;
    }

    QList<ProjectCard *> cards(HomeScreen *home) const
    {
        QList<ProjectCard *> result;
        for (QWidget *cell : home->grid()->cells()) {
            if (auto *card = qobject_cast<ProjectCard *>(cell))
                result.append(card);
        }
        return result;
    }

    qint64 storedProjectsLeft() const
    {
        const TestHttpReply reply =
            ui.backend.get(QStringLiteral("/rest/v1/profiles?select=projects&id=eq.") + userId,
                           ui.backend.serviceKey());
        return reply.json()[0]["projects"].get<qint64>();
    }

    UiHarness ui;
    FakeSdk sdk;
    QString userId;
};

} // namespace

TEST_F(HomeScreenTest, HeaderShowsTheProfileAndTheGridFollowsTheWindowWidth)
{
    ui.backend.setProfile(userId, Json{{"projects", 7}});
    HomeScreen *home = openHome();
    EXPECT_EQ(home->header()->projectsChipText(), QStringLiteral("Projects left: 7"));
    EXPECT_EQ(home->header()->creditsChipText(), QStringLiteral("Credits: 20"));
    EXPECT_EQ(home->header()->avatarText(), QStringLiteral("A"));
    EXPECT_EQ(home->videoAddress().isEmpty(), false);
    // Only the create card while there are no projects.
    ASSERT_EQ(home->grid()->cells().size(), 1);
    EXPECT_NE(qobject_cast<CreateProjectCard *>(home->grid()->cells().first()), nullptr);

    struct Case
    {
        int width;
        int columns;
    };
    for (const Case &c :
         {Case{1280, 4}, Case{900, 3}, Case{899, 2}, Case{600, 2}, Case{599, 1}, Case{250, 1}}) {
        SCOPED_TRACE(c.width);
        ui.shell->resize(c.width, 720);
        UI_EXPECT_EVENTUALLY(home->grid()->columns() == c.columns);
        const QSize cell = home->grid()->cellSize();
        EXPECT_NEAR(double(cell.width()) / cell.height(), 1.2, 0.02);
    }
}

TEST_F(HomeScreenTest, UserMenuShowsTheAccountAndLogsOut)
{
    HomeScreen *home = openHome();
    QMenu *menu = home->header()->openUserMenu();
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    const qint64 projects = home->profile().projectsLeft();
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Ada Lovelace"),
                                    QStringLiteral("Projects left: %1").arg(projects),
                                    QStringLiteral("Credits: 20"), QStringLiteral("--"),
                                    QStringLiteral("Logout")}));
    EXPECT_FALSE(menu->actions().first()->isEnabled());
    menu->actions().last()->trigger();
    UI_WAIT_UNTIL(ui.top<LoginScreen>() != nullptr);
    EXPECT_FALSE(BackendClient::instance()->currentSession().has_value());
}

TEST_F(HomeScreenTest, CreateRefusesBadNamesAndOpensCodeGenerationOnSuccess)
{
    ui.backend.setProfile(userId, Json{{"projects", 3}});
    HomeScreen *home = openHome();
    sdk.clearLog();
    HomeDialogs::CreateProject *dialog = home->openCreateDialog();
    EXPECT_EQ(ui.dialogName(), QStringLiteral("createProjectDialog"));
    EXPECT_EQ(dialog->nameField()->placeholderText(), QStringLiteral("smallcase(use_only)"));
    // The name can be typed at once.
    UI_EXPECT_EVENTUALLY(dialog->focusWidget() == dialog->nameField());

    // The dialog checks with the store's own rule and says why under the field; it stays, and
    // nothing runs.
    for (const QString &bad : {QStringLiteral("my app"), QStringLiteral("my-app"),
                               QStringLiteral("caf\u00e9"), QStringLiteral("   ")}) {
        SCOPED_TRACE(bad.toStdString());
        dialog->nameField()->setText(bad);
        UiHarness::click(dialog->createButton());
        auto *problem = dialog->findChild<QLabel *>(QStringLiteral("dialogProblem"));
        ASSERT_NE(problem, nullptr);
        EXPECT_TRUE(problem->isVisible());
        EXPECT_EQ(problem->text(),
                  QStringLiteral("Invalid project name (use letters, numbers, underscores only)"));
        EXPECT_EQ(ui.notice(), QString());
        EXPECT_FALSE(dialog->isBusy());
        EXPECT_EQ(ui.navigator()->topDialog(), dialog);
    }
    EXPECT_TRUE(sdk.calls().isEmpty());

    // A click on the barrier does not close it.
    const QPoint outside = dialog->geometry().topLeft() - QPoint(10, 10);
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, outside);
    EXPECT_EQ(ui.navigator()->topDialog(), dialog);

    UiHarness::type(dialog->nameField(), QStringLiteral("  Todo_App  "));
    UiHarness::click(dialog->createButton());
    EXPECT_TRUE(dialog->isBusy());
    EXPECT_FALSE(dialog->createButton()->isEnabled());
    EXPECT_FALSE(dialog->cancelButton()->isEnabled());
    // The name was fine: the earlier reason is gone. Escape, like Cancel, waits for the creation.
    EXPECT_FALSE(dialog->findChild<QLabel *>(QStringLiteral("dialogProblem"))->isVisible());
    QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
    EXPECT_EQ(ui.navigator()->topDialog(), dialog);
    UI_WAIT_UNTIL(ui.top<CodeGenScreen>() != nullptr);
    EXPECT_EQ(ui.top<CodeGenScreen>()->projectName(), QStringLiteral("Todo_App"));
    EXPECT_EQ(ui.navigator()->topDialog(), nullptr);
    EXPECT_TRUE(QFileInfo(ProjectStore::projectPath(QStringLiteral("Todo_App")) +
                          QStringLiteral("/pubspec.yaml"))
                    .isFile());
    EXPECT_EQ(storedProjectsLeft(), 2);
    EXPECT_EQ(home->profile().projectsLeft(), 2);
    EXPECT_EQ(home->header()->projectsChipText(), QStringLiteral("Projects left: 2"));
    EXPECT_EQ(home->projectNames(), QStringList{QStringLiteral("Todo_App")});
    const TestHttpReply counter =
        ui.backend.get(QStringLiteral("/rest/v1/analytics?select=value&name=eq.projects"),
                       ui.backend.serviceKey());
    EXPECT_EQ(counter.json()[0]["value"], 1) << counter.body.toStdString();

    // The home screen stays below the code generation screen; back shows it again, read afresh.
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
    QSignalSpy profileRead(home, &HomeScreen::openingTaskFinished);
    ui.navigator()->pop();
    EXPECT_EQ(ui.top<HomeScreen>(), home);
    UI_WAIT_UNTIL(!home->isBusy() && !profileRead.isEmpty());
    ASSERT_EQ(cards(home).size(), 1);
    ProjectCard *card = cards(home).first();
    UI_EXPECT_EVENTUALLY(card->lastModifiedText() == QStringLiteral("Last modified: 0m ago"));
    // The SDK's stock description says nothing of the app: the card shows none.
    QTest::qWait(100);
    EXPECT_TRUE(card->descriptionText().isEmpty()) << card->descriptionText().toStdString();
}

TEST_F(HomeScreenTest, NoProjectsLeftStopsCreationBeforeAnyCommand)
{
    ui.backend.setProfile(userId, Json{{"projects", 0}});
    HomeScreen *home = openHome();
    sdk.clearLog();
    HomeDialogs::CreateProject *dialog = home->openCreateDialog();
    UiHarness::type(dialog->nameField(), QStringLiteral("another_app"));
    UiHarness::click(dialog->createButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noProjectsLeftDialog"));
    ScreenDialog *noneLeft = ui.dialog();
    EXPECT_EQ(noneLeft->title(), QStringLiteral("No Projects Left"));
    EXPECT_EQ(ui.navigator()->dialogCount(), 2);
    EXPECT_TRUE(sdk.calls().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("another_app"))));

    // "Upgrade Plan" does nothing yet; "OK" closes; the create dialog is still there.
    UiHarness::click(noneLeft->button(QStringLiteral("Upgrade Plan")));
    EXPECT_EQ(ui.navigator()->topDialog(), noneLeft);
    UiHarness::click(noneLeft->button(QStringLiteral("OK")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 1);
    EXPECT_EQ(ui.navigator()->topDialog(), dialog);
    UiHarness::click(dialog->cancelButton());
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
}

// The home screen and the CLI create projects in turn for one account, each holding a copy of
// the allowance that the other has made stale: every creation takes exactly one, none is free.
TEST_F(HomeScreenTest, CreationsFromStaleCopiesEachTakeOneOfTheAllowance)
{
    ui.backend.setProfile(userId, Json{{"projects", 4}});
    HomeScreen *home = openHome();

    // The CLI uses the program's stored sign-in.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUELVO_BACKEND_URL"), ui.backend.baseUrl());
    environment.insert(QStringLiteral("QUELVO_ANON_KEY"), ui.backend.anonKey());
    // Its console lines (the SDK's output) go to standard error before any failure.
    auto createWithCli = [&](const QString &name, int exitCode, const QString &failure) {
        SCOPED_TRACE(name.toStdString());
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(QUELVO_BUILD_DIR "/quelvo"),
                  {QStringLiteral("projects"), QStringLiteral("create"), name});
        cli.closeWriteChannel();
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), exitCode);
        const QString standardError = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_FALSE(standardError.contains(QStringLiteral("Error updating project count")));
        if (!failure.isEmpty()) {
            EXPECT_EQ(standardError.trimmed().section(u'\n', -1), failure);
        }
    };
    auto createOnHome = [&](const QString &name) {
        SCOPED_TRACE(name.toStdString());
        HomeDialogs::CreateProject *dialog = home->openCreateDialog();
        UiHarness::type(dialog->nameField(), name);
        UiHarness::click(dialog->createButton());
        UI_WAIT_UNTIL(ui.top<CodeGenScreen>() != nullptr);
        ui.navigator()->pop();
        UI_WAIT_UNTIL(ui.top<HomeScreen>() == home && !home->isBusy());
    };

    createOnHome(QStringLiteral("home_1"));
    EXPECT_EQ(storedProjectsLeft(), 3);
    createWithCli(QStringLiteral("cli_1"), 0, QString());
    EXPECT_EQ(storedProjectsLeft(), 2);
    createOnHome(QStringLiteral("home_2"));
    EXPECT_EQ(storedProjectsLeft(), 1);
    EXPECT_EQ(home->header()->projectsChipText(), QStringLiteral("Projects left: 1"));
    createWithCli(QStringLiteral("cli_2"), 0, QString());
    EXPECT_EQ(storedProjectsLeft(), 0);

    // The screen still shows one left; the stored allowance decides.
    HomeDialogs::CreateProject *dialog = home->openCreateDialog();
    UiHarness::type(dialog->nameField(), QStringLiteral("home_3"));
    UiHarness::click(dialog->createButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noProjectsLeftDialog"));
    EXPECT_EQ(ui.dialog()->title(), QStringLiteral("No Projects Left"));
    EXPECT_EQ(ui.dialog()->findChildren<QLabel *>().last()->text(),
              QStringLiteral("You have no projects left for this month. Please wait until next "
                             "month or upgrade your plan."));
    EXPECT_EQ(home->header()->projectsChipText(), QStringLiteral("Projects left: 0"));
    createWithCli(QStringLiteral("cli_3"), 1,
                  QStringLiteral("Exception: No Projects Left: You have no projects left for this "
                                 "month. Please wait until next month or upgrade your plan."));
    for (const char *refused : {"home_3", "cli_3"})
        EXPECT_FALSE(QFileInfo::exists(ProjectStore::projectPath(QString::fromLatin1(refused))))
            << refused;
    EXPECT_EQ(storedProjectsLeft(), 0);
    const TestHttpReply counter =
        ui.backend.get(QStringLiteral("/rest/v1/analytics?select=value&name=eq.projects"),
                       ui.backend.serviceKey());
    EXPECT_EQ(counter.json()[0]["value"], 4) << counter.body.toStdString();
}

TEST_F(HomeScreenTest, OpensByGeneratedStateAndDeletesAfterConfirmation)
{
    await(ProjectStore::createProject(QStringLiteral("empty_main")));
    await(ProjectStore::createProject(QStringLiteral("Starter")));
    // An empty main file opens on code generation; the SDK's multi-line starter on the workspace.
    writeUtf8FileAtomically(ProjectStore::projectPath(QStringLiteral("empty_main")) +
                                QStringLiteral("/lib/main.dart"),
                            QString());
    // A card shows its project's own description, and nothing for a project without one.
    const QString starterPubspec =
        ProjectStore::projectPath(QStringLiteral("Starter")) + QStringLiteral("/pubspec.yaml");
    writeUtf8FileAtomically(starterPubspec,
                            readUtf8File(starterPubspec)
                                .replace(QStringLiteral("description: \"A new Flutter project.\""),
                                         QStringLiteral("description: A shop for beginners")));
    QFile::remove(ProjectStore::projectPath(QStringLiteral("empty_main")) +
                  QStringLiteral("/pubspec.yaml"));
    HomeScreen *home = openHome();
    ASSERT_EQ(cards(home).size(), 2);

    auto cardNamed = [&](const QString &name) -> ProjectCard * {
        for (ProjectCard *card : cards(home)) {
            if (card->projectName() == name)
                return card;
        }
        ADD_FAILURE() << "no card " << name.toStdString();
        return nullptr;
    };
    UI_EXPECT_EVENTUALLY(cardNamed(QStringLiteral("Starter"))->descriptionText() ==
                         QStringLiteral("A shop for beginners"));
    EXPECT_TRUE(cardNamed(QStringLiteral("empty_main"))->descriptionText().isEmpty());

    UiHarness::click(cardNamed(QStringLiteral("empty_main")));
    UI_WAIT_UNTIL(ui.top<CodeGenScreen>() != nullptr);
    EXPECT_EQ(ui.top<CodeGenScreen>()->projectName(), QStringLiteral("empty_main"));
    ui.navigator()->pop();
    UI_WAIT_UNTIL(!home->isBusy());
    UiHarness::click(cardNamed(QStringLiteral("Starter")));
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
    EXPECT_EQ(ui.top<WorkspaceScreen>()->projectName(), QStringLiteral("Starter"));
    UiHarness::click(ui.top<WorkspaceScreen>()->toolbar()->backButton());
    ASSERT_EQ(ui.top<HomeScreen>(), home);
    UI_WAIT_UNTIL(!home->isBusy());

    // Pressing and holding a card asks to delete it, and letting go then opens nothing.
    ProjectCard *held = cardNamed(QStringLiteral("empty_main"));
    QTest::mousePress(held, Qt::LeftButton, {}, held->rect().center());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("deleteProjectDialog"));
    QTest::mouseRelease(held, Qt::LeftButton, {}, held->rect().center());
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.top<HomeScreen>(), home);
    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);

    // Cancel keeps the project; Delete removes it.
    UiHarness::click(cardNamed(QStringLiteral("empty_main"))->deleteButton());
    ASSERT_EQ(ui.dialogName(), QStringLiteral("deleteProjectDialog"));
    EXPECT_EQ(ui.dialog()->findChildren<QLabel *>().last()->text(),
              QStringLiteral(
                  "Are you sure you want to delete \"empty_main\"? This action cannot be undone."));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_TRUE(QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("empty_main"))));

    UiHarness::click(cardNamed(QStringLiteral("empty_main"))->deleteButton());
    UiHarness::click(ui.dialog()->button(QStringLiteral("Delete")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0 && !ui.notice().isEmpty());
    EXPECT_EQ(ui.notice(), QStringLiteral("Project \"empty_main\" deleted successfully"));
    EXPECT_EQ(ui.noticeKind(), NoticeKind::Success);
    EXPECT_FALSE(QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("empty_main"))));
    UI_WAIT_UNTIL(cards(home).size() == 1);
    EXPECT_EQ(home->projectNames(), QStringList{QStringLiteral("Starter")});
}

TEST_F(HomeScreenTest, MissingFlutterBlocksTheProgram)
{
    await(ProjectStore::createProject(QStringLiteral("kept")));
    sdk.failOn(QStringLiteral("flutter --version"));
    ui.open(new HomeScreen);
    auto *home = ui.top<HomeScreen>();
    EXPECT_TRUE(home->isCheckingToolchain());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("flutterNotInstalledDialog"));
    EXPECT_FALSE(home->isCheckingToolchain());
    ScreenDialog *dialog = ui.dialog();
    EXPECT_EQ(dialog->title(), QStringLiteral("Flutter Not Installed"));
    EXPECT_NE(dialog->button(QStringLiteral("Recommended Tutorial")), nullptr);
    EXPECT_NE(dialog->button(QStringLiteral("Download Flutter")), nullptr);
    // The project list is not loaded.
    EXPECT_TRUE(home->projectNames().isEmpty());

    // Nothing closes it: its buttons, Escape, the navigator's pop, a click beside it.
    UiHarness::click(dialog->button(QStringLiteral("Download Flutter")));
    QTest::keyClick(dialog, Qt::Key_Escape);
    ui.navigator()->pop();
    QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.navigator()->topDialog(), dialog);
}

TEST_F(HomeScreenTest, VersionGate)
{
    struct Case
    {
        const char *newest;
        bool blocks;
        const char *notice;
    };
    const Case cases[] = {
        {"0.0.1", false, ""},
        {"0.0.10", true, ""},
        {"0.1", true, ""},
        {"0.0.x", false, "Error checking version: FormatException: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.newest);
        ui.setImportant(QStringLiteral("version"), QString::fromUtf8(c.newest));
        HomeScreen *home = openHome();
        UI_WAIT_UNTIL(home->newestVersion() == QString::fromUtf8(c.newest));
        QCoreApplication::processEvents();
        if (c.blocks) {
            ASSERT_EQ(ui.dialogName(), QStringLiteral("updateRequiredDialog"));
            ScreenDialog *dialog = ui.dialog();
            EXPECT_EQ(dialog->title(), QStringLiteral("Update Required"));
            EXPECT_EQ(
                dialog->findChildren<QLabel *>().last()->text(),
                QStringLiteral(
                    "A new version (%1) is available. Please update the app to continue using it.")
                    .arg(QString::fromUtf8(c.newest)));
            UiHarness::click(dialog->button(QStringLiteral("Download Update")));
            ui.navigator()->pop();
            QTest::keyClick(dialog, Qt::Key_Escape);
            EXPECT_EQ(ui.navigator()->topDialog(), dialog);
        } else {
            EXPECT_EQ(ui.navigator()->topDialog(), nullptr);
        }
        if (*c.notice) {
            UI_EXPECT_EVENTUALLY(ui.notice().startsWith(QString::fromUtf8(c.notice)));
        }
        ui.shell.reset();
    }
}

TEST_F(HomeScreenTest, OnTopAgainItShowsTheCreditsAndProjectsOfNow)
{
    FakeGenerativeEndpoint model;
    model.installIn(ui.backend);
    struct Case
    {
        const char *name;
        bool inGate;
        // What happens on the code generation screen of `project`, until the way back.
        std::function<void(CodeGenScreen *)> meanwhile;
        qint64 credits;
        bool generated;
    };
    const Case cases[] = {
        {"generated, then back from the workspace", false,
         [&](CodeGenScreen *screen) {
             model.answer(QStringLiteral("// File: main.dart\nvoid main() => print('hi');\n"
                                         "// Dependencies: []"));
             UiHarness::click(screen->generateButton());
             UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
             UiHarness::click(ui.top<WorkspaceScreen>()->toolbar()->backButton());
         },
         19, true},
        {"spent elsewhere, then the back button, under the gate", true,
         [&](CodeGenScreen *screen) {
             ui.backend.setProfile(userId, Json{{"credits", 7}});
             UiHarness::click(screen->findChild<QPushButton *>(QStringLiteral("backButton")));
         },
         7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ui.backend.setProfile(userId, Json{{"credits", 20}});
        QDir(UiHarness::projectsRoot()).removeRecursively();
        HomeScreen *home = nullptr;
        if (c.inGate) {
            ui.open(new AuthGate);
            home = qobject_cast<HomeScreen *>(ui.top<AuthGate>()->currentScreen());
        } else {
            ui.open(new HomeScreen);
            home = ui.top<HomeScreen>();
        }
        ASSERT_NE(home, nullptr);
        UI_WAIT_UNTIL(home->profile().credits == 20 && !home->isCheckingToolchain() &&
                      !home->isBusy());
        ASSERT_TRUE(home->projectNames().isEmpty());

        // A project made while the list was shown (as another window or the CLI does), opened
        // on code generation.
        await(ProjectStore::createProject(QStringLiteral("fresh_app")));
        ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("fresh_app"));
        auto *codeGen = ui.top<CodeGenScreen>();
        ASSERT_NE(codeGen, nullptr);
        UI_WAIT_UNTIL(codeGen->credits() == 20);
        c.meanwhile(codeGen);

        UI_WAIT_UNTIL(ui.navigator()->screenCount() == 1);
        const QString credits = QStringLiteral("Credits: %1").arg(c.credits);
        UI_WAIT_UNTIL(home->header()->creditsChipText() == credits && !home->isBusy());
        EXPECT_EQ(home->projectNames(), QStringList{QStringLiteral("fresh_app")});
        ASSERT_EQ(cards(home).size(), 1);

        // The project just generated opens on the workspace.
        if (c.generated) {
            UiHarness::click(cards(home).first());
            UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
        }
        ui.shell.reset();
    }
}

TEST_F(HomeScreenTest, FailuresOfItsReadsAndOfDeletionAreErrorNotices)
{
    // Removes the platform's Documents folder for as long as it lives.
    struct NoDocumentsFolder
    {
        NoDocumentsFolder() { Platform::setDocuments(nullptr); }
        ~NoDocumentsFolder() { Platform::registerCoreServices(); }
    };
    const auto nothing = [](HomeScreen *) {};
    struct Case
    {
        const char *name;
        std::function<std::shared_ptr<void>()> before; // what holds while the screen is open
        std::function<void(HomeScreen *)> act;         // once it has opened
        QString notice;                                // the notice starts with this
        std::function<void(HomeScreen *)> then;        // what else the screen shows then
    };
    const Case cases[] = {
        {"no Documents folder", [] { return std::make_shared<NoDocumentsFolder>(); }, nothing,
         QStringLiteral("Error loading projects: Exception: Unable to get application documents "
                        "directory"),
         [](HomeScreen *home) { EXPECT_EQ(home->grid()->cells().size(), 1); }},
        {"the project went before Delete was pressed",
         []() -> std::shared_ptr<void> {
             await(ProjectStore::createProject(QStringLiteral("doomed")));
             return {};
         },
         [&](HomeScreen *home) {
             ASSERT_EQ(cards(home).size(), 1);
             UiHarness::click(cards(home).first()->deleteButton());
             ASSERT_EQ(ui.dialogName(), QStringLiteral("deleteProjectDialog"));
             QDir(ProjectStore::projectPath(QStringLiteral("doomed"))).removeRecursively();
             UiHarness::click(ui.dialog()->button(QStringLiteral("Delete")));
         },
         QStringLiteral("Error deleting project: Exception: Project does not exist"), nothing},
        // Last: the profile row stays gone.
        {"the profile row is gone",
         [&]() -> std::shared_ptr<void> {
             const TestHttpReply reply =
                 ui.backend.send("DELETE", QStringLiteral("/rest/v1/profiles?id=eq.") + userId,
                                 Json(), ui.backend.serviceKey());
             EXPECT_LT(reply.status, 300) << reply.body.toStdString();
             return {};
         },
         nothing,
         QStringLiteral("Error fetching profile: PostgrestException(message: JSON object "
                        "requested, multiple (or no) rows returned, code: PGRST116"),
         [](HomeScreen *home) {
             EXPECT_EQ(home->header()->projectsChipText(), QStringLiteral("Projects left: 0"));
             EXPECT_EQ(home->header()->creditsChipText(), QStringLiteral("Credits: 0"));
             EXPECT_EQ(home->header()->avatarText(), QStringLiteral("U"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<void> condition = c.before();
        ui.open(new HomeScreen);
        auto *home = ui.top<HomeScreen>();
        UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                      !home->videoAddress().isEmpty());
        c.act(home);
        UI_WAIT_UNTIL(ui.notice().startsWith(c.notice));
        EXPECT_EQ(ui.noticeKind(), NoticeKind::Error);
        // No dialog is left open, and the screen stays.
        EXPECT_EQ(ui.navigator()->dialogCount(), 0);
        EXPECT_EQ(ui.top<HomeScreen>(), home);
        c.then(home);
        ui.shell.reset();
    }
}

TEST_F(HomeScreenTest, EachLinkButtonOpensItsAddress)
{
    RecordingUrlOpener opener;
    const QString video = QStringLiteral("https://videos.example.com/quelvo-tutorial?t=1");
    ui.setImportant(QStringLiteral("video"), video);
    struct Case
    {
        QString button;
        bool flutterMissing;
        QString newestVersion;
        QString dialog; // where the button is; empty: the header
        QString address;
    };
    const Case cases[] = {
        {QStringLiteral("Watch Tutorial"), false, QStringLiteral("0.0.1"), {}, video},
        {QStringLiteral("Recommended Tutorial"), true, QStringLiteral("0.0.1"),
         QStringLiteral("flutterNotInstalledDialog"), video},
        // The guide for the system the program runs on.
        {QStringLiteral("Download Flutter"), true, QStringLiteral("0.0.1"),
         QStringLiteral("flutterNotInstalledDialog"),
#if defined(Q_OS_WIN)
         QStringLiteral("https://docs.flutter.dev/get-started/install/windows")},
#elif defined(Q_OS_MACOS)
         QStringLiteral("https://docs.flutter.dev/get-started/install/macos")},
#else
         QStringLiteral("https://docs.flutter.dev/get-started/install/linux")},
#endif
        {QStringLiteral("Download Update"), false, QStringLiteral("0.0.10"),
         QStringLiteral("updateRequiredDialog"), QStringLiteral("https://quelvo.dev/download")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button.toStdString());
        ui.setImportant(QStringLiteral("version"), c.newestVersion);
        if (c.flutterMissing)
            sdk.failOn(QStringLiteral("flutter --version"));
        else
            sdk.stopFailing();
        ui.open(new HomeScreen);
        auto *home = ui.top<HomeScreen>();
        UI_WAIT_UNTIL(home->videoAddress() == video && !home->isCheckingToolchain());
        if (!c.dialog.isEmpty()) {
            UI_WAIT_UNTIL(ui.dialogName() == c.dialog);
        }
        opener.clear();
        UiHarness::click(UiHarness::button(ui.shell.get(), c.button));
        EXPECT_EQ(opener.opened(), QList<QUrl>{QUrl(c.address)});
        ui.shell.reset();
    }
}

// The search field keeps the cards whose name or description holds the text, in any case; the
// create card always stays.
TEST_F(HomeScreenTest, SearchKeepsTheCardsThatHoldTheText)
{
    for (const char *name : {"todo_list", "Weather_Station", "weather_log"})
        await(ProjectStore::createProject(QString::fromUtf8(name)));
    const QString pubspec =
        ProjectStore::projectPath(QStringLiteral("todo_list")) + QStringLiteral("/pubspec.yaml");
    writeUtf8FileAtomically(pubspec, readUtf8File(pubspec).replace(
                                         QStringLiteral("description: \"A new Flutter project.\""),
                                         QStringLiteral("description: Tasks for a rainy day")));
    HomeScreen *home = openHome();
    UI_WAIT_UNTIL(cards(home).size() == 3);
    const auto shown = [&] {
        QStringList names;
        for (ProjectCard *card : cards(home)) {
            if (!card->isHidden())
                names << card->projectName();
        }
        names.sort();
        return names;
    };
    const auto anyDescription = [&] {
        const QList<ProjectCard *> all = cards(home);
        return std::any_of(all.cbegin(), all.cend(),
                           [](ProjectCard *card) { return !card->descriptionText().isEmpty(); });
    };
    UI_WAIT_UNTIL(anyDescription());
    struct Case
    {
        QString query;
        QStringList names;
    };
    for (const Case &c : {Case{QStringLiteral("WEATHER"),
                               {QStringLiteral("Weather_Station"), QStringLiteral("weather_log")}},
                          Case{QStringLiteral("rainy"), {QStringLiteral("todo_list")}},
                          Case{QStringLiteral("nothing like it"), {}},
                          Case{QString(),
                               {QStringLiteral("Weather_Station"), QStringLiteral("todo_list"),
                                QStringLiteral("weather_log")}}}) {
        SCOPED_TRACE(c.query.toStdString());
        home->searchField()->setText(c.query);
        EXPECT_EQ(shown(), c.names);
        EXPECT_FALSE(home->grid()->cells().first()->isHidden());
        // The shown cards fill the grid from its first cells, without gaps.
        const int rows =
            int((c.names.size() + 1 + home->grid()->columns() - 1) / home->grid()->columns());
        const int cell = home->grid()->cellSize().height();
        EXPECT_EQ(home->grid()->height(), rows * cell + (rows - 1) * 16);
    }
}
