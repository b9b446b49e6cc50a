// The whole way from the login screen to a generated app without the mouse, and the keys each
// screen answers: Tab to every control (with the focus ring around it), Enter and Space to act,
// Delete to ask for a deletion, Escape to cancel a dialog.

#include "workspace_fixture.h"

#include "screens/auth/login_screen.h"
#include "screens/auth/register_screen.h"
#include "screens/code_gen/code_gen_screen.h"
#include "screens/home/home_dialogs.h"
#include "screens/home/home_screen.h"
#include "screens/home/project_card.h"
#include "screens/home/project_grid.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/colour_picker.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/workspace_toolbar.h"
#include "shell/focus_ring.h"

#include <QPlainTextEdit>

namespace {

// Looked up afresh on every call, because any key press may move the focus. It is null while no
// widget of the application has the focus, so the helpers below test it before sending a key.
QWidget *focused()
{
    return QApplication::focusWidget();
}

// Presses Tab (Backtab with `back`) until `wanted` has the focus; false after `limit` presses.
bool tabTo(const std::function<bool(QWidget *)> &wanted, int limit = 80, bool back = false)
{
    // The look comes before the press, so a widget that already has the focus costs no key. The
    // check after the loop covers the last press: with a limit of 6 there are up to six presses
    // and seven looks.
    for (int i = 0; i < limit; ++i) {
        if (focused() && wanted(focused()))
            return true;
        // With nothing focused, the key goes to the active window, from where Qt's Tab handling
        // can reach a first control. With no active window either, no key could arrive, so the
        // search gives up at once.
        QWidget *from = focused() ? focused() : QApplication::activeWindow();
        if (!from)
            return false;
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab);
        // Work queued by the key press runs before the next look at the focus.
        QCoreApplication::processEvents();
    }
    return focused() && wanted(focused());
}

// The pointer is only compared, never dereferenced. A null widget therefore matches nothing, and
// the search ends false after `limit` presses.
bool tabToWidget(QWidget *widget, int limit = 80)
{
    return tabTo([widget](QWidget *w) { return w == widget; }, limit);
}

// The key goes to whatever has the focus at this moment, so a caller first tabs to the control or
// waits for it. A failed assertion here leaves only this helper: the failure is recorded, but the
// calling test goes on.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), key, modifiers);
}

// The focused widget is picked once, before the first character. All of the text goes to it, even
// if the focus moves while it is typed.
void typeText(const QString &text)
{
    ASSERT_NE(focused(), nullptr);
    QTest::keyClicks(focused(), text);
}

// Searches the whole widget tree below the shell and gives null when there is no ring in it.
FocusRing *focusRing(const UiHarness &ui)
{
    return ui.shell->findChild<FocusRing *>();
}

// The members the tests use without declaring them, such as `ui`, `sdk`, `model` and `project`,
// come through WorkspaceFixture.
class KeyboardTest : public WorkspaceFixture
{
protected:
    // A button inside `parent` by its text, whether shown or not.
    static QPushButton *buttonNamed(QWidget *parent, const QString &text)
    {
        for (QPushButton *button : parent->findChildren<QPushButton *>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
};

} // namespace

// Every change of screen or dialog is waited for before the next key. press and typeText act on
// the current focus, so a key sent too early would land in the screen being left.
TEST_F(KeyboardTest, FromLoginToAGeneratedAppWithoutTheMouse)
{
    // Any session is ended first, so that home can be reached only through the login typed below.
    await(BackendClient::instance()->signOut());
    // The reply must be in place before "Generate" is pressed. KeyApp occurs only in this reply,
    // so finding it in the editor at the end proves that the model's answer became the project's
    // code.
    model.answer(QStringLiteral("// File: main.dart\nvoid main() => runApp(const KeyApp());\n"
                                "// Dependencies: []"));

    ui.open(new LoginScreen);
    auto *login = ui.top<LoginScreen>();
    ASSERT_TRUE(tabToWidget(UiHarness::field(login, QStringLiteral("Email"))));
    typeText(QStringLiteral("ada@example.com"));
    // A single press, not a search as in tabToWidget: Password must be the very next stop after
    // Email.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), UiHarness::field(login, QStringLiteral("Password")));
    typeText(QStringLiteral("correct horse"));
    // Enter in a field submits the form.
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    auto *home = ui.top<HomeScreen>();
    // Home has to be through with its toolchain check and know the user's credits before keys are
    // sent to it.
    UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                  home->profile().credits.has_value());

    // The create card takes the focus with Tab and wears the ring; Enter opens the dialog.
    QWidget *createCard = home->grid()->cells().first();
    ASSERT_TRUE(tabToWidget(createCard));
    // This card draws a ring of its own, so the shared ring must have no target; otherwise the
    // card would wear two. The shared ring may follow the focus with a delay, hence the waiting
    // check.
    UI_EXPECT_EVENTUALLY(createCard->property("drawsOwnFocusRing").toBool() &&
                         focusRing(ui)->target() == nullptr);
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("createProjectDialog"));
    auto *dialog = qobject_cast<HomeDialogs::CreateProject *>(ui.dialog());
    // The dialog has to move the focus to its name field by itself. Typed before that, the project
    // name would go to another widget.
    UI_WAIT_UNTIL(focused() == dialog->nameField());
    typeText(QStringLiteral("key_app"));
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(ui.top<CodeGenScreen>() != nullptr);
    auto *codeGen = ui.top<CodeGenScreen>();
    UI_WAIT_UNTIL(codeGen->credits() > 0);

    // Describe the app, then Tab on to "Generate" and press it with Space.
    auto *description = codeGen->findChild<QPlainTextEdit *>(QStringLiteral("description"));
    ASSERT_TRUE(tabToWidget(description));
    typeText(QStringLiteral("A counter"));
    QPushButton *generate = codeGen->findChild<QPushButton *>(QStringLiteral("generateButton"));
    // By default a QPlainTextEdit takes Tab as text. Reaching the button shows that the
    // description hands the key on; if it did not, all 80 presses would end up in the field and
    // the search would fail.
    ASSERT_TRUE(tabToWidget(generate));
    // Unlike the create card, the button relies on the shared ring, which must both point at it
    // and be visible.
    UI_EXPECT_EVENTUALLY(focusRing(ui)->target() == generate && focusRing(ui)->isVisible());
    press(Qt::Key_Space);
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
    auto *workspace = ui.top<WorkspaceScreen>();
    UI_WAIT_UNTIL(workspace->isOpened());
    EXPECT_TRUE(workspace->editor()->code().contains(QStringLiteral("KeyApp")));
    // Exactly one prompt: the one press of Space started one generation, and the prompt carries
    // the typed description.
    EXPECT_EQ(model.prompts().size(), 1);
    EXPECT_TRUE(model.prompts().first().contains(QStringLiteral("A counter")));
}

// Two projects are needed, as one is deleted on the way and the other is opened at the end.
TEST_F(KeyboardTest, HomeCardsOpenWithEnterAndSpaceAndDeleteAsks)
{
    await(ProjectStore::createProject(QStringLiteral("alpha")));
    await(ProjectStore::createProject(QStringLiteral("beta")));
    sdk.clearLog();
    ui.open(new HomeScreen);
    auto *home = ui.top<HomeScreen>();
    // The two projects made above account for two of the four cells; the grid also holds cells
    // that are no project cards.
    UI_WAIT_UNTIL(!home->isCheckingToolchain() && !home->isBusy() &&
                  home->grid()->cells().size() == 4);
    // Cells of another type fail the cast and are passed over. The result is null when no card
    // bears the name.
    auto cardOf = [home](const QString &name) -> ProjectCard * {
        for (QWidget *cell : home->grid()->cells()) {
            auto *card = qobject_cast<ProjectCard *>(cell);
            if (card && card->projectName() == name)
                return card;
        }
        return nullptr;
    };

    // Delete on a card asks; Escape takes the question back, deleting nothing.
    ProjectCard *alpha = cardOf(QStringLiteral("alpha"));
    ASSERT_TRUE(tabToWidget(alpha));
    press(Qt::Key_Delete);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("deleteProjectDialog"));
    press(Qt::Key_Escape);
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_TRUE(QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("alpha"))));

    // Enter on the focused "Delete" deletes.
    UI_WAIT_UNTIL(focused() != nullptr);
    // The same pointer is used again: a cancelled question must leave the card where it was.
    ASSERT_TRUE(tabToWidget(alpha));
    press(Qt::Key_Delete);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("deleteProjectDialog"));
    ScreenDialog *confirm = ui.dialog();
    // The button has to be within six presses of the dialog's first focus.
    ASSERT_TRUE(tabToWidget(confirm->button(QStringLiteral("Delete")), 6));
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(!QFileInfo::exists(ProjectStore::projectPath(QStringLiteral("alpha"))));
    // Until the dialog is gone, Tab could still be moving inside it, and the key meant for the
    // other card would not reach it.
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0 && !home->isBusy());

    // Space on a card opens its project.
    ProjectCard *beta = cardOf(QStringLiteral("beta"));
    // Looked up only after the deletion, so that a grid rebuilt by it cannot leave a stale pointer
    // here.
    ASSERT_NE(beta, nullptr);
    ASSERT_TRUE(tabToWidget(beta));
    press(Qt::Key_Space);
    UI_WAIT_UNTIL(ui.navigator()->screenCount() == 2);
    QWidget *opened = ui.navigator()->topScreen();
    // A project may open in the generator or in the workspace. The test accepts either and
    // compares only the project's name.
    const QString openedName = qobject_cast<CodeGenScreen *>(opened)
                                   ? qobject_cast<CodeGenScreen *>(opened)->projectName()
                                   : qobject_cast<WorkspaceScreen *>(opened)->projectName();
    EXPECT_EQ(openedName, QStringLiteral("beta"));
}

TEST_F(KeyboardTest, TabStaysInsideTheOpenDialogAndEnterPressesTheFocusedButton)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("App Name")));
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("appNameDialog"));
    ScreenDialog *dialog = ui.dialog();
    UI_WAIT_UNTIL(focused() && dialog->isAncestorOf(focused()));
    // Round and round: never a control of the screen underneath.
    for (int i = 0; i < 7; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(dialog->isAncestorOf(focused())) << focused()->metaObject()->className();
    }
    for (int i = 0; i < 7; ++i) {
        press(Qt::Key_Backtab);
        EXPECT_TRUE(dialog->isAncestorOf(focused())) << focused()->metaObject()->className();
    }

    // Enter on "Cancel" cancels: it does not press the dialog's "Update".
    ASSERT_TRUE(tabToWidget(dialog->button(QStringLiteral("Cancel")), 6));
    ASSERT_TRUE(dialog->findChild<QLineEdit *>() != nullptr);
    // setText leaves the focus on "Cancel" but gives the dialog a name to apply. Had Enter reached
    // "Update", the session would turn busy or an SDK call would be logged.
    dialog->findChild<QLineEdit *>()->setText(QStringLiteral("Key App"));
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    // Nothing can be waited for when nothing should happen, so work started by mistake gets 50 ms
    // to show itself before the two checks.
    QTest::qWait(50);
    EXPECT_FALSE(screen->session()->busy());
    EXPECT_TRUE(sdk.calls().isEmpty());
}

TEST_F(KeyboardTest, EscapeCancelsEveryWorkspaceDialog)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    // Each entry pairs a name for the failure trace with a function that opens the dialog
    // directly. The test is thus about Escape alone and not about the way to each dialog.
    const std::pair<const char *, std::function<ScreenDialog *()>> openers[] = {
        {"Create New File", [screen] { return screen->openCreateFile(); }},
        {"Delete File",
         [screen] { return screen->openDeleteFile(QStringLiteral("lib/main.dart")); }},
        {"Select Platform", [screen] { return screen->openSelectPlatform(); }},
        {"Solve Error", [screen] { return screen->openSolveError(QStringLiteral("boom")); }},
        {"Add Supabase", [screen] { return screen->openAddSupabase(); }},
        {"Select Build Target", [screen] { return screen->openBuildTarget(); }},
        {"History", [screen] { return screen->openHistory(); }},
        {"Generate Keystore", [screen] { return screen->openKeystore(); }},
        {"Update Version",
         [screen] { return screen->showVersionDialog(QStringLiteral("1.0.0+1")); }},
        {"Change App Name", [screen] { return screen->openAppName(); }},
        {"Change Package Name", [screen] { return screen->openPackageName(); }},
        {"Manage Permissions", [screen] { return screen->openPermissions(); }},
        {"Manage Assets", [screen] { return screen->openAssets(); }},
        {"Change App Icon", [screen] { return screen->openAppIcon(); }},
        {"Create Splash Screen", [screen] { return screen->openSplashScreen(); }},
    };
    for (const auto &[name, open] : openers) {
        SCOPED_TRACE(name);
        ScreenDialog *dialog = open();
        ASSERT_NE(dialog, nullptr);
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 1);
        // Escape is sent to the focused widget. Before the dialog has taken the focus, it would go
        // to the workspace below.
        UI_WAIT_UNTIL(focused() && dialog->isAncestorOf(focused()));
        press(Qt::Key_Escape);
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    }
    QTest::qWait(50);
    EXPECT_FALSE(screen->session()->busy());
    // One check after the loop serves all the dialogs, because the log keeps a call made by any of
    // them.
    EXPECT_TRUE(sdk.calls().isEmpty());
}

TEST_F(KeyboardTest, WorkspaceFilesTabsAndEditorAnswerTheKeyboard)
{
    // The file is written straight to disk, not through the session. After the reload below, the
    // tree must show a row for it.
    writeUtf8FileAtomically(project.file(QStringLiteral("lib/extra.dart")),
                            QStringLiteral("const extra = 1;\n"));
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    screen->session()->reloadTree();
    FileTreeView *tree = screen->explorer()->tree();
    UI_WAIT_UNTIL(tree->row(QStringLiteral("lib/extra.dart")) != nullptr);

    // Enter on a file row opens the file; Delete on it asks to delete it.
    QWidget *row = tree->row(QStringLiteral("lib/extra.dart"));
    ASSERT_TRUE(tabToWidget(row));
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(screen->session()->selectedFile() == QStringLiteral("lib/extra.dart"));
    // Waited for apart from the selection, as the text may reach the editor later than the
    // session's selected file changes.
    UI_WAIT_UNTIL(screen->editor()->code() == QStringLiteral("const extra = 1;\n"));
    // The row is asked for again instead of reusing `row`, which would be stale if opening the
    // file had rebuilt the tree.
    ASSERT_TRUE(tabToWidget(tree->row(QStringLiteral("lib/extra.dart"))));
    press(Qt::Key_Delete);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("deleteFileDialog"));
    press(Qt::Key_Escape);
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_TRUE(QFileInfo::exists(project.file(QStringLiteral("lib/extra.dart"))));

    // Enter on a tab selects it.
    QWidget *mainTab = screen->tabs()->tab(QStringLiteral("lib/main.dart"));
    ASSERT_NE(mainTab, nullptr);
    ASSERT_TRUE(tabToWidget(mainTab));
    press(Qt::Key_Return);
    UI_WAIT_UNTIL(screen->session()->selectedFile() == QStringLiteral("lib/main.dart"));

    // Viewing, Tab goes through the editor; editing, Tab indents and Ctrl+Tab leaves.
    CodeEditor *editor = screen->editor();
    ASSERT_TRUE(tabToWidget(editor));
    press(Qt::Key_Tab);
    EXPECT_NE(focused(), editor);
    // The second call goes on from where the first left the focus, so up to 240 presses are
    // allowed in all.
    ASSERT_TRUE(tabToWidget(editor->modeButton(), 120) || tabToWidget(editor->modeButton(), 120));
    press(Qt::Key_Space);
    UI_WAIT_UNTIL(editor->isEditable());
    editor->setFocus(Qt::TabFocusReason);
    editor->setCursorPosition(0, 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), editor);
    EXPECT_TRUE(editor->code().startsWith(u'\t')) << editor->code().toStdString();
    // While editing, plain Tab belongs to the text, so this combination is the way out of the
    // editor for someone without a mouse.
    press(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_NE(focused(), editor);
}

TEST_F(KeyboardTest, TheRingFollowsTheKeyboardAndAClickPutsItAway)
{
    ui.open(new LoginScreen);
    auto *login = ui.top<LoginScreen>();
    FocusRing *ring = focusRing(ui);
    ASSERT_NE(ring, nullptr);
    QPushButton *button = UiHarness::button(login, QStringLiteral("Login"));
    ASSERT_TRUE(tabToWidget(button));
    UI_WAIT_UNTIL(ring->target() == button);
    // Around the button, a little outside it, above everything.
    const QRect around(button->mapTo(ui.shell.get(), QPoint(0, 0)), button->size());
    // The button's position counts from its own parent. It is mapped into the shell's coordinates
    // first, so that it can be compared with the ring's.
    EXPECT_TRUE(ring->geometry().contains(around));
    // The allowance is for both sides together: around a button 100 wide, the ring may be at most
    // 108 wide.
    EXPECT_LE(ring->geometry().width() - around.width(), 8);

    QLineEdit *email = UiHarness::field(login, QStringLiteral("Email"));
    QTest::mouseClick(email, Qt::LeftButton);
    UI_WAIT_UNTIL(focused() == email);
    UI_WAIT_UNTIL(!ring->isVisible());
    press(Qt::Key_Tab);
    // The next control may draw its own ring, in which case the shared one rightly stays hidden.
    UI_WAIT_UNTIL(ring->isVisible() || focused()->property("drawsOwnFocusRing").toBool());
}

// The splash colour can be chosen without the pointer: the arrows move within the square, the
// page keys along the hue strip, each step reported.
TEST(ColourPickerKeysTest, ArrowsAndPageKeysMoveTheColour)
{
    // In HSV this is a hue of about 207 degrees, a saturation of about 0.86 and a value of about
    // 0.95, so no part starts at an end of its range.
    ColourPicker picker(QColor(0x21, 0x96, 0xF3));
    picker.show();
    QSignalSpy changed(&picker, &ColourPicker::colourChanged);
    const QColor start = picker.colour().toHsv();
    struct Case
    {
        Qt::Key key;
        int presses;
        int hue;        // -1, 0, 1: the way each part must move
        int saturation; //
        int value;      //
    };
    // The cases share one picker, so their order counts. Down comes before Up, which gives the
    // value room to rise again. With equal steps, the uneven numbers of presses (5 and 10, 5 and
    // 3, 4 and 8) also leave each part away from where it started.
    const Case cases[] = {
        {Qt::Key_Left, 5, 0, -1, 0}, {Qt::Key_Right, 10, 0, 1, 0}, {Qt::Key_Down, 5, 0, 0, -1},
        {Qt::Key_Up, 3, 0, 0, 1},    {Qt::Key_PageUp, 4, 1, 0, 0}, {Qt::Key_PageDown, 8, -1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Taken anew for each case, so a move is measured from where the case before left the
        // colour.
        const QColor before = picker.colour().toHsv();
        const qsizetype reports = changed.size();
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(&picker, c.key);
        const QColor after = picker.colour().toHsv();
        EXPECT_EQ(changed.size(), reports + c.presses);
        // Differences below 0.001 count as no move, because conversion between RGB and HSV rounds.
        // From 0.8640 to 0.8643 gives 0, from 0.864 to 0.884 gives 1.
        const auto way = [](double from, double to) {
            return std::abs(to - from) < 1e-3 ? 0 : (to > from ? 1 : -1);
        };
        // Hue is a circle, but it is compared here as a plain fraction. This works as long as the
        // few steps do not carry it past red, where it would jump between 0 and 1.
        EXPECT_EQ(way(before.hsvHueF(), after.hsvHueF()), c.hue);
        EXPECT_EQ(way(before.hsvSaturationF(), after.hsvSaturationF()), c.saturation);
        EXPECT_EQ(way(before.valueF(), after.valueF()), c.value);
    }
    EXPECT_NE(picker.colour(), start);
    // The last report must carry the final colour, not the one from before the last step.
    EXPECT_EQ(changed.last().first().value<QColor>(), picker.colour());
}
