// Pictures of the screens as a user sees them, for a person to look at: run with
// QUELVO_SCREENSHOT_DIR set (under xvfb-run with QT_QPA_PLATFORM=xcb for a real window);
// without it the test is skipped.
#include "ui_harness.h"

#include "support/recording_server.h"
#include "support/starter_project.h"

#include "core/files.h"
#include "projects/project_history.h"
#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/code_gen/code_gen_screen.h"
#include "screens/home/home_dialogs.h"
#include "screens/home/home_screen.h"
#include "screens/home/project_grid.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/operation_progress.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/side_pane.h"
#include "screens/workspace/workspace_screen.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "toolchain/run_device.h"
#include "workspace/workspace_session.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

namespace {

// The folder in QUELVO_SCREENSHOT_DIR has to exist already, because saving a pixmap does not
// create folders. A picture with the same name is overwritten, so names must differ across the
// tests that run together.
void save(QWidget *window, const QString &name)
{
    // Let layouts, images and animations settle for a moment.
    QTest::qWait(300);
    const QString path =
        qEnvironmentVariable("QUELVO_SCREENSHOT_DIR") + u'/' + name + QStringLiteral(".png");
    // A failed write is recorded with its path, but the test goes on and takes its remaining
    // pictures.
    EXPECT_TRUE(window->grab().save(path)) << path.toStdString();
    // On a real display, also what the screen shows: a layer that paints only into a grab
    // shows up as a difference between the two.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->isWindow()) {
        // The isWindow() condition matters here: winId() on a child widget would force a native
        // window into being and change what is pictured. The second file gets its own ending, so
        // home.png and home_screen.png lie side by side.
        const QString screenPath = qEnvironmentVariable("QUELVO_SCREENSHOT_DIR") + u'/' + name +
                                   QStringLiteral("_screen.png");
        EXPECT_TRUE(window->screen()->grabWindow(window->winId()).save(screenPath));
    }
}

} // namespace

TEST(ScreenshotsTest, LoginRegisterHomeAndCodeGeneration)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    // Built after the skip check, so a run without the variable starts neither the harness nor
    // anything it needs.
    UiHarness ui;
    FakeSdk sdk;

    ui.open(new LoginScreen);
    auto *login = ui.top<LoginScreen>();
    UiHarness::type(UiHarness::field(login, QStringLiteral("Email")),
                    QStringLiteral("ada@example.com"));
    UiHarness::type(UiHarness::field(login, QStringLiteral("Password")), QStringLiteral("wrong"));
    UiHarness::click(UiHarness::button(login, QStringLiteral("Login")));
    // The click returns before the attempt has ended. Waiting for the busy state to pass makes the
    // picture show its outcome rather than a form in the middle of it.
    UI_WAIT_UNTIL(!login->isBusy());
    save(ui.shell.get(), QStringLiteral("login"));

    // The button is looked up by its label, which is spelled with the curly apostrophe U+2019; a
    // straight one would be a different text.
    UiHarness::click(
        UiHarness::button(login, QStringLiteral("Don\u2019t have an account? Register")));
    auto *registerScreen = ui.top<RegisterScreen>();
    UiHarness::type(UiHarness::field(registerScreen, QStringLiteral("Full Name")),
                    QStringLiteral("Ada Lovelace"));
    save(ui.shell.get(), QStringLiteral("register"));
    // This destroys the window with its screens, so login and registerScreen must not be used from
    // here on. The next open() brings a new window.
    ui.shell.reset();

    // The id is kept because this user's credits are set to zero further down.
    const QString userId = ui.signedInUser();
    // Created before the home screen opens, so that its first listing already has them. The names
    // mix cases and lengths to show how a card copes with a long title.
    for (const char *name :
         {"todo_list", "Weather_Station", "habit_tracker_with_a_rather_long_name_indeed", "notes"})
        await(ProjectStore::createProject(QString::fromUtf8(name)));
    ui.open(new HomeScreen);
    auto *home = ui.top<HomeScreen>();
    // Three things arrive on their own: the toolchain check, the project list and the profile.
    // Credits are optional, and a value in them tells that the profile has come in.
    UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                  home->profile().credits.has_value());
    save(ui.shell.get(), QStringLiteral("home"));
    // From the keyboard: the focus ring on a card, and a search that finds one project.
    ui.shell->activateWindow();
    // Keyboard focus goes to a widget of the active window, so the focus ring would not show in a
    // window that is not active yet.
    EXPECT_TRUE(QTest::qWaitForWindowActive(ui.shell.get()));
    // at(1) needs at least two cells, which the four projects provide. The reason given is the one
    // a Tab press would carry, so the card is focused as if from the keyboard.
    home->grid()->cells().at(1)->setFocus(Qt::TabFocusReason);
    save(ui.shell.get(), QStringLiteral("home_keyboard_focus"));
    // The project is named Weather_Station; capitals are typed to show that the search does not
    // depend on case.
    QTest::keyClicks(home->searchField(), QStringLiteral("WEATHER"));
    save(ui.shell.get(), QStringLiteral("home_search"));
    home->searchField()->clear();
    auto *create = home->openCreateDialog();
    QTest::keyClicks(create->nameField(), QStringLiteral("my-app"));
    QTest::keyClick(create->nameField(), Qt::Key_Return);
    save(ui.shell.get(), QStringLiteral("home_create_dialog"));
    // A pop closes an open dialog before it touches a screen. Should Return have closed the dialog
    // already, the pop would find the bottom screen and change nothing.
    ui.navigator()->pop();
    // At this width at most two columns of 300 pixels fit, as 700 / 300 gives 2.
    ui.shell->resize(700, 720);
    save(ui.shell.get(), QStringLiteral("home_700"));
    ui.shell.reset();

    ui.open(new HomeScreen);
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("todo_list"));
    auto *codeGen = ui.top<CodeGenScreen>();
    // Credits above zero show that the profile has been read. This wait would run out for a user
    // without credits, which is why the later one for the empty account asks about the templates
    // alone.
    UI_WAIT_UNTIL(!codeGen->templatesLoading() && codeGen->credits() > 0);
    QTest::keyClicks(codeGen->descriptionField(),
                     QStringLiteral("A todo list app with a blue theme"));
    save(ui.shell.get(), QStringLiteral("code_gen"));

    // A generation whose answer comes late shows the busy overlay, then the workspace route.
    RecordingServer model;
    // The answer carries a single candidate whose text holds one file: a "// File:" line with the
    // name, then the code. The usage counts are part of the same reply.
    CannedResponse answer = CannedResponse::json(
        200,
        Json{{"candidates",
              Json::array({Json{
                  {"content",
                   Json{{"parts",
                         Json::array({Json{{"text", "// File: main.dart\nvoid main() {}"}}})}}}}})},
             {"usageMetadata",
              Json{{"promptTokenCount", 1}, {"candidatesTokenCount", 1}, {"totalTokenCount", 2}}}});
    // The delay has to outlast the wait for the busy state and the 300 ms that save() spends
    // settling. With an immediate answer, code_gen_busy would show a finished generation.
    answer.delay = std::chrono::milliseconds(1500);
    model.enqueue(answer);
    // The address is set before the click, so that the generation goes to the local server and
    // takes the queued answer.
    ui.setImportant(QStringLiteral("apiUrl"), model.baseUrl() + QStringLiteral("/generate"));
    UiHarness::click(codeGen->generateButton());
    UI_WAIT_UNTIL(codeGen->isBusy());
    save(ui.shell.get(), QStringLiteral("code_gen_busy"));
    // codeGen is compared as a bare address and not followed, since the screen may already have
    // been discarded when the workspace took its place.
    UI_WAIT_UNTIL(ui.navigator()->topScreen() != codeGen);
    save(ui.shell.get(), QStringLiteral("workspace_after_generation"));

    // The profile is changed before the next code generation screen opens, so that the screen
    // reads zero credits from the start.
    ui.backend.setProfile(userId, Json{{"credits", 0}});
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("notes"));
    // The earlier screen has left the top, so the pointer has to be fetched again for the new one.
    codeGen = ui.top<CodeGenScreen>();
    UI_WAIT_UNTIL(!codeGen->templatesLoading());
    UiHarness::click(codeGen->generateButton());
    // Without credits the click has to end in a dialog and not in a generation; the wait fails the
    // test if none opens.
    UI_WAIT_UNTIL(ui.navigator()->topDialog() != nullptr);
    save(ui.shell.get(), QStringLiteral("code_gen_no_credits"));
    ui.shell.reset();

    // The command is made to fail before the home screen opens, because the screen begins its
    // toolchain check on opening.
    sdk.failOn(QStringLiteral("flutter --version"));
    ui.open(new HomeScreen);
    UI_WAIT_UNTIL(ui.navigator()->topDialog() != nullptr);
    save(ui.shell.get(), QStringLiteral("home_flutter_missing"));
}

TEST(ScreenshotsTest, Workspace)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    UiHarness ui;
    FakeSdk sdk;
    ui.signedInUser();
    StarterProject project(QStringLiteral("shop_app"));
    // Both files are in place before the route is pushed, so the workspace finds them when it
    // first reads the project.
    writeUtf8FileAtomically(
        project.file(QStringLiteral("lib/main.dart")),
        QStringLiteral("import 'package:flutter/material.dart';\n\nvoid main() {\n  "
                       "runApp(const ShopApp());\n}\n\nclass ShopApp extends StatelessWidget {\n"
                       "  const ShopApp({super.key});\n\n  @override\n  Widget build(BuildContext "
                       "context) {\n    // The home page lists the products.\n    return "
                       "MaterialApp(\n      title: 'Shop',\n      home: const Scaffold(body: "
                       "Center(child: Text('Hello'))),\n    );\n  }\n}\n"));
    writeUtf8FileAtomically(project.file(QStringLiteral("lib/_Explanation.dart")),
                            QStringLiteral("A small shop app with one page that greets the "
                                           "user.\n"));

    // A plain widget is enough as the bottom of the stack; a home screen there would start its own
    // toolchain check and profile reading.
    ui.open(new QWidget);
    ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
    auto *screen = ui.top<WorkspaceScreen>();
    // pushNamed() puts the screen on top at once, but the project is still being opened. The parts
    // pictured below depend on that having finished.
    UI_WAIT_UNTIL(screen->isOpened());
    save(ui.shell.get(), QStringLiteral("workspace"));
    // A narrow window: the tools keep their icons and lose their labels.
    ui.shell->resize(1000, 720);
    save(ui.shell.get(), QStringLiteral("workspace_1000"));
    // The smallest window: the editor keeps its room.
    ui.shell->resize(800, 600);
    save(ui.shell.get(), QStringLiteral("workspace_800x600"));
    // Back to the usual size, so the pictures that follow are not taken in the smallest window.
    ui.shell->resize(1280, 720);

    screen->promptPanel()->setExpanded(true);
    QTest::keyClicks(screen->promptPanel()->promptField(), QStringLiteral("Add a cart page"));
    QTest::keyClick(screen->promptPanel()->promptField(), Qt::Key_Return);
    QTest::keyClicks(screen->promptPanel()->promptField(), QStringLiteral("with a total"));
    UiHarness::click(screen->sidePane()->terminalTab());
    // With the 300 ms in save() this gives the terminal about 700 ms to start and print before the
    // picture.
    QTest::qWait(400);
    save(ui.shell.get(), QStringLiteral("workspace_prompt_terminal"));

    screen->openSelectPlatform();
    save(ui.shell.get(), QStringLiteral("workspace_select_platform"));
    // Set before the run is started, as it decides how the run about to begin behaves.
    sdk.setLongRun(3);
    // The button is found by the label of the first run device, so a change of wording in the
    // device list needs no change here. The list must not be empty.
    UiHarness::click(UiHarness::button(ui.dialog(), runDevices().first().operationLabel));
    // Busy alone would be true before any output had come. Waiting for "Progress 14" makes sure
    // that the overlay has many lines to show. The run must then last through three more pictures
    // of at least 300 ms, so roughly a second.
    UI_WAIT_UNTIL(screen->session()->busy() &&
                  screen->operationProgress()->linesLabel()->text().contains(u"Progress 14"));
    save(ui.shell.get(), QStringLiteral("workspace_busy"));
    ui.shell->resize(1600, 1000);
    save(ui.shell.get(), QStringLiteral("workspace_busy_1600"));
    ui.shell->resize(1000, 720);
    save(ui.shell.get(), QStringLiteral("workspace_busy_1000"));
    ui.shell->resize(1280, 720);
    // The run has to end before the next dialog opens, or its overlay would still cover the
    // workspace.
    UI_WAIT_UNTIL(!screen->session()->busy());

    // The dialog is opened directly with a made-up message, so no run has to fail for this
    // picture.
    screen->openSolveError(QStringLiteral("Exception: Failed to run app on Linux:\nCommand: "
                                          "flutter run -d linux\nExit code: 1\nStderr: boom"));
    save(ui.shell.get(), QStringLiteral("workspace_solve_error"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));

    // The toolbar's tools, each from its button.
    const QList<std::pair<QString, QString>> tools{
        {QStringLiteral("Build"), QStringLiteral("workspace_build_target")},
        {QStringLiteral("Android Signing"), QStringLiteral("workspace_keystore")},
        {QStringLiteral("Update Version"), QStringLiteral("workspace_version")},
        {QStringLiteral("App Name"), QStringLiteral("workspace_app_name")},
        {QStringLiteral("Package"), QStringLiteral("workspace_package_name")},
    };
    for (const auto &[button, name] : tools) {
        // A dialog closes some time after its button is clicked. Without this wait the next click
        // could meet the old dialog, and ui.dialog() could still return it.
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
        UiHarness::click(screen->toolbar()->toolButton(button));
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 1);
        // The signing dialog is pictured with text typed in; the other four are shown as they
        // open.
        if (button == QLatin1String("Android Signing")) {
            QTest::keyClicks(UiHarness::field(ui.dialog(), QStringLiteral("Alias")),
                             QStringLiteral("upload"));
            QTest::keyClicks(UiHarness::field(ui.dialog(), QStringLiteral("Password")),
                             QStringLiteral("secret12"));
        }
        save(ui.shell.get(), name);
        // Cancel leaves the project as it was, so the order of the tools does not matter.
        UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    }

    // A keystore being made: the busy layer without output lines, at both sizes.
    for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
        ui.shell->resize(size);
        // In the second round the first keystore may still be in the making, so the click waits
        // for both the dialogs and the session to be done.
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0 && !screen->session()->busy());
        UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Android Signing")));
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 1);
        // The aliases come out as upload1280 and upload1600, so the second keystore does not ask
        // for a name the first has used.
        QTest::keyClicks(UiHarness::field(ui.dialog(), QStringLiteral("Alias")),
                         QStringLiteral("upload%1").arg(size.width()));
        QTest::keyClicks(UiHarness::field(ui.dialog(), QStringLiteral("Password")),
                         QStringLiteral("secret12"));
        UiHarness::click(ui.dialog()->button(QStringLiteral("Generate")));
        // The picture must fall within the work: the session has to turn busy first and stay so
        // for the 300 ms that save() waits.
        UI_WAIT_UNTIL(screen->session()->busy());
        save(ui.shell.get(), QStringLiteral("workspace_keystore_busy_%1").arg(size.width()));
    }
    // The last job is let finish before the project, the SDK and the window are taken down around
    // it.
    UI_WAIT_UNTIL(!screen->session()->busy());
}

TEST(ScreenshotsTest, WorkspaceToolDialogs)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    UiHarness ui;
    FakeSdk sdk;
    ui.signedInUser();
    StarterProject project(QStringLiteral("shop_app"));
    // One permission held already: the dialog shows it ticked and greyed.
    const QString manifest =
        project.file(QStringLiteral("android/app/src/main/AndroidManifest.xml"));
    // The replacement ends with the text it replaces, so the application tag stays and the
    // permission lands on the line before it. This relies on the four spaces in front of the tag;
    // with another indent nothing would be inserted and the dialog would show no permission as
    // held. It is written before the workspace opens.
    writeUtf8FileAtomically(
        manifest, readUtf8File(manifest).replace(
                      QStringLiteral("    <application"),
                      QStringLiteral("    <uses-permission android:name=\"android.permission."
                                     "INTERNET\"/>\n    <application")));
    ui.open(new QWidget);
    ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
    auto *screen = ui.top<WorkspaceScreen>();
    UI_WAIT_UNTIL(screen->isOpened());
    // Clicks a toolbar button and returns the dialog on top right after it. There is no wait
    // between the two, so it suits tools that open their dialog within the click.
    auto openTool = [&](const char *tool) {
        UiHarness::click(screen->toolbar()->toolButton(QString::fromLatin1(tool)));
        return ui.dialog();
    };
    // The button is sought in the topmost dialog. The short wait lets that dialog go, so the next
    // call meets the one beneath it.
    auto closeTop = [&](const char *button) {
        UiHarness::click(ui.dialog()->button(QString::fromLatin1(button)));
        QTest::qWait(50);
    };

    ScreenDialog *permissions = openTool("Permissions");
    // The fourth box found in the dialog is ticked, so at least four must exist. It shows a fresh
    // choice beside the permission already held.
    permissions->findChildren<QCheckBox *>().at(3)->click();
    save(ui.shell.get(), QStringLiteral("tool_permissions"));
    // This opens a second dialog over the first, hence the two Cancel clicks below: one for the
    // upper dialog and one for the permissions.
    UiHarness::click(UiHarness::button(permissions, QStringLiteral("Add Manual Permission")));
    save(ui.shell.get(), QStringLiteral("tool_manual_permission"));
    closeTop("Cancel");
    closeTop("Cancel");

    openTool("Assets");
    save(ui.shell.get(), QStringLiteral("tool_assets"));
    closeTop("Close");
    openTool("App Icon");
    save(ui.shell.get(), QStringLiteral("tool_app_icon"));
    closeTop("Cancel");
    openTool("Splash Screen");
    save(ui.shell.get(), QStringLiteral("tool_splash_screen"));
    closeTop("Cancel");
    // A typo stays in its dialog with the reason.
    ScreenDialog *package = openTool("Package");
    // The spaces make the name unfit as a package id, so Update must leave the dialog open.
    // closeTop() below counts on that.
    UiHarness::type(package->findChild<QLineEdit *>(), QStringLiteral("Not An Id"));
    UiHarness::click(package->button(QStringLiteral("Update")));
    QTest::qWait(50);
    save(ui.shell.get(), QStringLiteral("tool_package_typo"));
    closeTop("Cancel");

    // Two snapshots, the newer with one file changed since; a cloned package it left out.
    ProjectHistory history(project.folder());
    // The first snapshot is taken before cart.dart and the charts package are written, so the two
    // entries in the list differ in content.
    history.record(QStringLiteral("Update App"));
    writeUtf8FileAtomically(project.file(QStringLiteral("lib/cart.dart")), QStringLiteral("x"));
    // The .git folder is what makes packages/charts look like a clone, and it has to be there
    // before the second snapshot is recorded.
    writeUtf8FileAtomically(project.file(QStringLiteral("packages/charts/.git/HEAD")),
                            QStringLiteral("ref: refs/heads/main\n"));
    writeUtf8FileAtomically(project.file(QStringLiteral("packages/charts/lib/charts.dart")),
                            QStringLiteral("class Chart {}\n"));
    history.record(QStringLiteral("Update Version"));
    // Written after the second record() on purpose: it is the one change that the newer snapshot
    // does not hold.
    writeUtf8FileAtomically(project.file(QStringLiteral("pubspec.yaml")), QStringLiteral("x"));
    UiHarness::click(screen->toolbar()->historyButton());
    auto *list = ui.dialog()->findChild<QTreeWidget *>(QStringLiteral("historyList"));
    // Row 1 exists because two snapshots were recorded; with fewer, topLevelItem(1) would be null
    // and nothing would be selected.
    list->setCurrentItem(list->topLevelItem(1));
    save(ui.shell.get(), QStringLiteral("tool_history"));
    // Restore asks first, in a dialog of its own. Both dialogs are then cancelled, so nothing is
    // restored.
    UiHarness::click(ui.dialog()->button(QStringLiteral("Restore")));
    save(ui.shell.get(), QStringLiteral("tool_history_restore"));
    closeTop("Cancel");
    closeTop("Cancel");
}

TEST(ScreenshotsTest, WorkspaceEditorThatKeepsTheWork)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    UiHarness ui;
    FakeSdk sdk;
    ui.signedInUser();
    StarterProject project(QStringLiteral("shop_app"));
    // Raw bytes and not text: the editor has to report this file as unavailable once its row is
    // clicked. It is written before opening so that the tree has a row for it.
    writeFileAtomically(project.file(QStringLiteral("assets/logo.png")),
                        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00"));
    ui.open(new QWidget);
    ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
    auto *screen = ui.top<WorkspaceScreen>();
    UI_WAIT_UNTIL(screen->isOpened());

    UiHarness::click(screen->explorer()->tree()->row(QStringLiteral("assets/logo.png")));
    UI_WAIT_UNTIL(screen->editor()->isUnavailable());
    save(ui.shell.get(), QStringLiteral("workspace_failed_open"));

    // main.dart already has a tab from the opening of the project; choosing it brings the editor
    // back from the file it could not show.
    UiHarness::click(screen->tabs()->tab(QStringLiteral("lib/main.dart")));
    UI_WAIT_UNTIL(!screen->editor()->isUnavailable());
    UiHarness::click(screen->editor()->modeButton());
    // Typing has to wait for edit mode, or the keys could arrive while the editor still just shows
    // the file.
    UI_WAIT_UNTIL(screen->session()->editMode());
    screen->editor()->setFocus();
    QTest::keyClicks(screen->editor(), QStringLiteral("// not saved yet"));
    // The picture is about the mark for unsaved work, so it is taken after the session has noticed
    // the edit.
    UI_WAIT_UNTIL(screen->session()->hasUnsavedEdits());
    save(ui.shell.get(), QStringLiteral("workspace_unsaved_tab"));
    QWidget *dirtyTab = screen->tabs()->tab(QStringLiteral("lib/main.dart"));
    // Moves the pointer over the tab and leaves it there, so save() catches the hovered look.
    QTest::mouseMove(dirtyTab, dirtyTab->rect().center());
    save(ui.shell.get(), QStringLiteral("workspace_unsaved_tab_hover"));

    const QString lib = project.file(QStringLiteral("lib"));
    // With the lib folder moved away, leaving meets unsaved edits to a file that is no longer at
    // its path. The dialog about unsaved changes is expected in answer.
    QDir().rename(lib, lib + QStringLiteral("-away"));
    UiHarness::click(screen->toolbar()->backButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("unsavedChangesDialog"));
    save(ui.shell.get(), QStringLiteral("workspace_unsaved_leave"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Stay")));
    // Stay has kept the workspace open, so the folder goes back under its old name before the
    // project is taken down.
    QDir().rename(lib + QStringLiteral("-away"), lib);
}

// The screens at the two window sizes the program is checked at: the register form's checks
// and country list, the home page scrolled to its end, the ready-made apps, and the workspace
// with a dialog open and an error in its status bar.
TEST(ScreenshotsTest, ScreensAtTwoSizes)
{
    if (qEnvironmentVariableIsEmpty("QUELVO_SCREENSHOT_DIR"))
        GTEST_SKIP() << "QUELVO_SCREENSHOT_DIR is not set";
    UiHarness ui;
    FakeSdk sdk;
    ui.signedInUser();
    // Nine projects take at least three rows in the smaller window, since 1280 / 300 gives 4
    // columns. That gives home_end something to scroll to.
    for (const char *name :
         {"todo_list", "Weather_Station", "habit_tracker_with_a_rather_long_name_indeed", "notes",
          "shop", "recipes", "fitness_log", "chat_room", "travel_diary"})
        await(ProjectStore::createProject(QString::fromUtf8(name)));
    StarterProject project(QStringLiteral("shop_app"));

    for (const QSize size : {QSize(1280, 720), QSize(1600, 1000)}) {
        // For the first round this is _1280x720. Without it the second round would overwrite the
        // pictures of the first.
        const QString suffix = QStringLiteral("_%1x%2").arg(size.width()).arg(size.height());

        ui.open(new RegisterScreen, size);
        auto *registerScreen = ui.top<RegisterScreen>();
        // The form is sent empty so that its checks speak up. The phone number is typed after
        // that, so the picture has both a filled field and the messages.
        UiHarness::click(UiHarness::button(registerScreen, QStringLiteral("Register")));
        UI_WAIT_UNTIL(!registerScreen->isBusy());
        UiHarness::type(UiHarness::field(registerScreen, QStringLiteral("Phone Number")),
                        QStringLiteral("5550100"));
        save(ui.shell.get(), QStringLiteral("register_empty") + suffix);
        auto *country = registerScreen->findChild<QComboBox *>();
        country->showPopup();
        save(ui.shell.get(), QStringLiteral("register_countries") + suffix);
        QTest::qWait(50);
        // The list of a combo box opens in a window of its own, which a grab of the shell does not
        // contain, so that window is saved separately.
        save(country->view()->window(), QStringLiteral("register_countries_popup") + suffix);
        country->hidePopup();
        ui.shell.reset();

        ui.open(new HomeScreen, size);
        auto *home = ui.top<HomeScreen>();
        UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                      home->profile().credits.has_value());
        save(ui.shell.get(), QStringLiteral("home") + suffix);
        // Moves the scroll areas to their end without knowing which one holds the grid. An area
        // whose content fits has a maximum of 0 and stays where it is.
        for (QScrollArea *scroll : home->findChildren<QScrollArea *>())
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        save(ui.shell.get(), QStringLiteral("home_end") + suffix);

        ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("todo_list"));
        auto *codeGen = ui.top<CodeGenScreen>();
        UI_WAIT_UNTIL(!codeGen->templatesLoading() && codeGen->credits() > 0);
        // Together with save() this gives about 800 ms to whatever still arrives after the
        // templates are listed.
        QTest::qWait(500);
        save(ui.shell.get(), QStringLiteral("code_gen") + suffix);
        // Back to the home screen, so the workspace is opened above it and not above the code
        // generation screen.
        ui.navigator()->pop();

        ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
        auto *screen = ui.top<WorkspaceScreen>();
        UI_WAIT_UNTIL(screen->isOpened());
        // The text is put into the bar directly; no loading has failed.
        screen->statusBar()->setStatus(QStringLiteral("Error loading code: the disk is full"));
        save(ui.shell.get(), QStringLiteral("workspace_error_status") + suffix);
        screen->openCreateFile();
        // The explorer built again under the open dialog stays under its dimming layer.
        screen->session()->reloadTree();
        QTest::qWait(200);
        save(ui.shell.get(), QStringLiteral("workspace_dialog") + suffix);
        // The window of this size goes before the next round opens its own. The account and the
        // projects are shared by both rounds.
        ui.shell.reset();
    }
}
