/*
 * Drives a real workspace screen with clicks and keys, and checks what comes of it in the widgets,
 * the session, the project's files and the prompts that reached the canned model. Most tests open
 * the workspace through the fixture, set up the fake SDK or the model's answer before the click
 * that needs it, and then wait for a visible state, since loading, saving and running finish later
 * than the click that starts them. A wait for the session to be idle is often paired with a second
 * condition, because the session is also idle before the work begins. The status bar's colour is
 * tested on a bar standing alone.
 */
#include "workspace_fixture.h"

#include "screens/home/home_screen.h"
#include "screens/widgets/blocking_overlay.h"
#include "screens/widgets/elided_label.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/operation_progress.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/resize_grip.h"
#include "screens/workspace/side_pane.h"
#include "screens/workspace/terminal_pane.h"
#include "screens/workspace/workspace_dialogs.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "toolchain/run_device.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Initialised before main() runs, so workspaceMainCode() must not depend on a QApplication or on
// the fixture.
const QString mainCode = workspaceMainCode();

// A model answer that writes lib/main.dart.
QString answerWithMain(const QString &code)
{
    // The first and last lines are the wrapping of an answer. The tests expect the editor to show
    // only the code between them, without the newline that precedes the last line.
    return QStringLiteral("// File: main.dart\n") + code + QStringLiteral("\n// Dependencies: []");
}

// Drags a widget horizontally by dx pixels with the left button, as a hand does.
void drag(QWidget *widget, int dx)
{
    const QPointF from = widget->rect().center();
    const QPointF to = from + QPointF(dx, 0);
    // The events go straight to the widget, so a drag still reaches it when the target point lies
    // far outside the widget or the window, as with dx = -1000. The global position is worked out
    // at each send, from where the widget is at that moment.
    auto send = [widget](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // A release carries the buttons still held after it, hence none.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

QString paneText(TerminalPane *pane)
{
    return pane->toPlainText();
}

// Adds nothing to the fixture; it only names the suite.
class WorkspaceScreenTest : public WorkspaceFixture
{
};

} // namespace

TEST_F(WorkspaceScreenTest, OpensAGeneratedProjectWithItsMainFileTreeAndExplanation)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->projectName(), project.name());
    EXPECT_EQ(screen->editor()->code(), mainCode);
    EXPECT_EQ(screen->tabs()->paths(), QStringList{QStringLiteral("lib/main.dart")});
    EXPECT_EQ(screen->tabs()->selected(), QStringLiteral("lib/main.dart"));

    // The tree: top-level folders open, deeper ones only when named "lib"; the selected file lit.
    FileExplorer *explorer = screen->explorer();
    EXPECT_FALSE(explorer->isLoading());
    // native() of an empty relative path ends in one character more than the label shows, so that
    // last one is cut off before comparing.
    EXPECT_EQ(explorer->folderLabel()->text(), project.native(QString()).chopped(1));
    FileTreeView *tree = explorer->tree();
    for (const char *folder : {"lib", "android", "test"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(tree->isExpanded(QString::fromLatin1(folder)));
    }
    ASSERT_NE(tree->row(QStringLiteral("android/app")), nullptr);
    EXPECT_FALSE(tree->isExpanded(QStringLiteral("android/app")));
    // A closed folder has no rows for its children at all, so a null row is how the tree tells
    // that something is folded away.
    EXPECT_EQ(tree->row(QStringLiteral("android/app/build.gradle")), nullptr);
    EXPECT_TRUE(tree->row(QStringLiteral("lib/main.dart"))->property("selected").toBool());
    EXPECT_FALSE(tree->row(QStringLiteral("pubspec.yaml"))->property("selected").toBool());
    EXPECT_NE(tree->deleteButton(QStringLiteral("pubspec.yaml")), nullptr);
    // Files can be deleted from the tree and folders cannot: a folder's path gives no button.
    EXPECT_EQ(tree->deleteButton(QStringLiteral("android")), nullptr);
    // Indents of 16 pixels a level, the first level 16.
    EXPECT_EQ(tree->row(QStringLiteral("lib"))->layout()->contentsMargins().left(), 16);
    // Second level: 2 × 16 = 32.
    EXPECT_EQ(tree->row(QStringLiteral("lib/main.dart"))->layout()->contentsMargins().left(), 32);
    UiHarness::click(tree->row(QStringLiteral("android/app")));
    EXPECT_TRUE(tree->isExpanded(QStringLiteral("android/app")));
    EXPECT_NE(tree->row(QStringLiteral("android/app/build.gradle")), nullptr);
    // The same click that opens a closed folder closes an open one, here with an open folder
    // inside it.
    UiHarness::click(tree->row(QStringLiteral("android")));
    EXPECT_FALSE(tree->isExpanded(QStringLiteral("android")));

    // The explanation pane comes first; without the file it says so.
    EXPECT_EQ(screen->sidePane()->activeTab(), SidePane::Tab::Explanation);
    EXPECT_EQ(paneText(screen->sidePane()->explanation()), QStringLiteral("No explanation found."));
    EXPECT_EQ(screen->sidePane()->actionButton()->toolTip(), QStringLiteral("Copy Explanation"));
    // One button serves both panes and acts on the active tab. Here it copies, and even the
    // placeholder text is copied as it stands.
    UiHarness::click(screen->sidePane()->actionButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("No explanation found."));
    EXPECT_EQ(ui.notice(), QStringLiteral("Explanation copied!"));

    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Ready to update your app"));
    EXPECT_EQ(screen->statusBar()->language(), QStringLiteral("DART"));
    EXPECT_TRUE(paneText(screen->sidePane()->terminal())
                    .endsWith(QStringLiteral("\n> Project structure loaded successfully\n")));
    EXPECT_EQ(screen->toolbar()->height(), 40);
    EXPECT_EQ(screen->tabs()->height(), 36);
    EXPECT_EQ(screen->statusBar()->height(), 22);
    EXPECT_EQ(screen->explorer()->width(), 250);
    EXPECT_EQ(screen->sidePane()->width(), 300);

    // Another file opens in a tab of its own, coloured for its language.
    UiHarness::click(tree->row(QStringLiteral("pubspec.yaml")));
    UI_WAIT_UNTIL(screen->tabs()->selected() == QStringLiteral("pubspec.yaml"));
    // The order counts: a newly opened file goes after the tabs already there.
    EXPECT_EQ(screen->tabs()->paths(),
              (QStringList{QStringLiteral("lib/main.dart"), QStringLiteral("pubspec.yaml")}));
    EXPECT_EQ(screen->editor()->code(), readUtf8File(project.file(QStringLiteral("pubspec.yaml"))));
    EXPECT_EQ(screen->statusBar()->language(), QStringLiteral("YAML"));
    EXPECT_TRUE(tree->row(QStringLiteral("pubspec.yaml"))->property("selected").toBool());
    EXPECT_FALSE(tree->row(QStringLiteral("lib/main.dart"))->property("selected").toBool());

    // "Back to Projects" returns to the screen below.
    UiHarness::click(screen->toolbar()->backButton());
    // Only the screen that was open before the workspace is left.
    EXPECT_EQ(ui.navigator()->screenCount(), 1);
}

// Goes through edit mode once without typing and once with a change, then closes the tabs one
// after the other. The terminal text taken at the start serves as the base for both passes.
TEST_F(WorkspaceScreenTest, EditingSavesOnlyAChangeAndClosingEveryTabKeepsTheText)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    CodeEditor *editor = screen->editor();
    const QString mainPath = project.file(QStringLiteral("lib/main.dart"));
    // Writing the same bytes again would go unseen in a comparison of contents, but it would move
    // the modification time.
    const QDateTime written = QFileInfo(mainPath).lastModified();

    // Into edit mode and back without a change: nothing written, nothing in the terminal.
    const QString terminalBefore = screen->session()->terminal().text();
    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(screen->session()->editMode());
    EXPECT_EQ(editor->modeButton()->text(), QStringLiteral("View Mode"));
    EXPECT_TRUE(editor->saveButton()->isVisible());
    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(!screen->session()->editMode());
    EXPECT_EQ(editor->modeButton()->text(), QStringLiteral("Edit Mode"));
    EXPECT_FALSE(editor->saveButton()->isVisible());
    // A save adds "Running Save..." to the terminal, so an unchanged text shows that none was
    // started.
    EXPECT_EQ(screen->session()->terminal().text(), terminalBefore);
    EXPECT_EQ(QFileInfo(mainPath).lastModified(), written);
    EXPECT_EQ(fileBytes(mainPath), mainCode.toUtf8());

    // A change typed in edit mode is saved when flipping back.
    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(screen->session()->editMode());
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("// edited"));
    const QString edited = mainCode + QStringLiteral("// edited");
    UI_WAIT_UNTIL(screen->session()->editorText() == edited);
    UiHarness::click(editor->modeButton());
    // The mode and the save are separate states; reading the file after only one of them could
    // come before the write is done.
    UI_WAIT_UNTIL(!screen->session()->editMode() && !screen->session()->busy());
    EXPECT_EQ(fileBytes(mainPath), edited.toUtf8());
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
    // Compared with the text from before both passes, so this also shows that there was exactly
    // one save and that the pass without a change left no line.
    EXPECT_EQ(screen->session()->terminal().text(),
              terminalBefore + QStringLiteral("\n> Running Save...\nFile saved: lib/main.dart\n"));
    EXPECT_EQ(paneText(screen->sidePane()->terminal()), screen->session()->terminal().text());
    EXPECT_EQ(editor->code(), edited);

    // Closing every tab leaves the last file's text and an empty bar.
    UiHarness::click(screen->explorer()->tree()->row(QStringLiteral("README.md")));
    UI_WAIT_UNTIL(screen->tabs()->selected() == QStringLiteral("README.md"));
    const QString readme = readUtf8File(project.file(QStringLiteral("README.md")));
    // The tab can be selected before the file's text has arrived, so the text gets a wait of its
    // own.
    UI_WAIT_UNTIL(editor->code() == readme);
    // This tab is not the selected one, so closing it must leave the editor's text alone.
    UiHarness::click(screen->tabs()->closeButton(QStringLiteral("lib/main.dart")));
    UI_WAIT_UNTIL(screen->tabs()->paths() == QStringList{QStringLiteral("README.md")});
    EXPECT_EQ(editor->code(), readme);
    UiHarness::click(screen->tabs()->closeButton(QStringLiteral("README.md")));
    UI_WAIT_UNTIL(screen->tabs()->paths().isEmpty());
    // With no tab left there is no file to move on to, and the editor keeps the text it showed
    // last.
    EXPECT_EQ(editor->code(), readme);
    EXPECT_EQ(screen->tabs()->tab(QStringLiteral("README.md")), nullptr);
}

// A file that cannot be shown is its reason, read-only and without buttons; typed text marks its
// tab until Ctrl+S saves it; "Back to Projects" saves what is left.
TEST_F(WorkspaceScreenTest, AFileThatCannotBeShownUnsavedMarksCtrlSAndLeavingSaves)
{
    // The file has to exist before the workspace opens, so that the tree has a row for it. Its 36
    // hex digits make 18 bytes, the size checked further down.
    writeFileAtomically(project.file(QStringLiteral("assets/logo.png")),
                        QByteArray::fromHex("89504e470d0a1a0a0000000d49484452ff00"));
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    CodeEditor *editor = screen->editor();
    const QString mainPath = project.file(QStringLiteral("lib/main.dart"));
    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(screen->session()->editMode());

    UiHarness::click(screen->explorer()->tree()->row(QStringLiteral("assets/logo.png")));
    UI_WAIT_UNTIL(editor->isUnavailable());
    // Said plainly, and the status bar names no language or encoding for an image.
    EXPECT_TRUE(editor->code().endsWith(QLatin1String(
        "\n\nassets/logo.png is not a text file (an image or other binary data): the editor "
        "opens text files only")))
        << editor->code().toStdString();
    // Both fields are empty for such a file, and both must come back when a text file is selected
    // again.
    EXPECT_EQ(screen->statusBar()->language(), QString());
    EXPECT_EQ(screen->statusBar()->encoding(), QString());
    EXPECT_TRUE(editor->isReadOnly());
    // isVisibleTo() asks whether the button itself is hidden within the editor, whatever the state
    // of the window around it.
    EXPECT_FALSE(editor->modeButton()->isVisibleTo(editor));
    EXPECT_FALSE(editor->saveButton()->isVisibleTo(editor));
    // The editor holds a message in place of the file's content while edit mode is on; the
    // unchanged size shows that the message was not written over the file.
    EXPECT_EQ(fileBytes(project.file(QStringLiteral("assets/logo.png"))).size(), 18);

    UiHarness::click(screen->tabs()->tab(QStringLiteral("lib/main.dart")));
    UI_WAIT_UNTIL(!editor->isUnavailable() && editor->code() == mainCode);
    EXPECT_EQ(screen->statusBar()->language(), QStringLiteral("DART"));
    EXPECT_EQ(screen->statusBar()->encoding(), QStringLiteral("UTF-8"));
    // Edit mode was turned on before the image was opened and has not been touched since, so it
    // has to survive the visit to a file that cannot be edited.
    EXPECT_FALSE(editor->isReadOnly());
    EXPECT_TRUE(editor->saveButton()->isVisibleTo(editor));
    QWidget *marker = screen->tabs()->unsavedMarker(QStringLiteral("lib/main.dart"));
    ASSERT_NE(marker, nullptr);
    // The marker exists for a tab without edits too and is merely hidden, so the state to check is
    // its visibility and not its presence.
    EXPECT_TRUE(marker->isHidden());

    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("// one"));
    UI_WAIT_UNTIL(screen->session()->hasUnsavedEdits());
    // The marker is looked up again at every poll, so the wait does not rest on the tab bar
    // keeping the same widget.
    UI_WAIT_UNTIL(screen->tabs()
                      ->unsavedMarker(QStringLiteral("lib/main.dart"))
                      ->isVisibleTo(screen->tabs()));
    QTest::keySequence(editor, QKeySequence::Save);
    UI_WAIT_UNTIL(fileBytes(mainPath) == (mainCode + QStringLiteral("// one")).toUtf8());
    UI_WAIT_UNTIL(screen->tabs()->unsavedMarker(QStringLiteral("lib/main.dart"))->isHidden());

    // The caret is still behind "// one" after the save, so these keys continue that line and give
    // "// one two".
    QTest::keyClicks(editor, QStringLiteral(" two"));
    UI_WAIT_UNTIL(screen->session()->hasUnsavedEdits());
    UiHarness::click(screen->toolbar()->backButton());
    // Leaving saves first, so once the screen is gone the file must already hold the new text.
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() == nullptr);
    EXPECT_EQ(fileBytes(mainPath), (mainCode + QStringLiteral("// one two")).toUtf8());
}

// Edits that cannot be saved keep the user in the workspace, asked, whether they leave by "Back
// to Projects" or by closing the window.
TEST_F(WorkspaceScreenTest, LeavingWithEditsThatCannotBeSavedAsksFirst)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    CodeEditor *editor = screen->editor();
    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(screen->session()->editMode());
    editor->setFocus();
    // The caret has not been moved, so the text goes in at the very start of the file, which the
    // startsWith check below relies on.
    QTest::keyClicks(editor, QStringLiteral("// typed "));
    UI_WAIT_UNTIL(screen->session()->hasUnsavedEdits());
    const QString lib = project.file(QStringLiteral("lib"));
    // With its folder renamed the open file has no place to be written to, so every save from here
    // on fails until the folder is moved back.
    ASSERT_TRUE(QDir().rename(lib, lib + QStringLiteral("-away")));

    QWidget *back = screen->toolbar()->backButton();
    UiHarness::click(back);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("unsavedChangesDialog"));
    EXPECT_EQ(ui.top<WorkspaceScreen>(), screen);
    UiHarness::click(ui.dialog()->button(QStringLiteral("Stay")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_EQ(ui.top<WorkspaceScreen>(), screen);
    // Staying must not cost the user the text: it is still in the editor although the save failed.
    EXPECT_TRUE(editor->code().startsWith(QLatin1String("// typed ")));

    screen->window()->close();
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("unsavedChangesDialog"));
    // The close is turned down while the question is open; the window goes on showing until there
    // is an answer.
    EXPECT_TRUE(screen->window()->isVisible());
    UiHarness::click(ui.dialog()->button(QStringLiteral("Stay")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);

    // A third attempt, since the two before it ended in "Stay" and left the screen and its edits
    // as they were.
    UiHarness::click(back);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("unsavedChangesDialog"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Leave Without Saving")));
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() == nullptr);
    // The folder has to be back before the file can be read by its usual path. The original
    // content then shows that the typed text was dropped and not written late.
    ASSERT_TRUE(QDir().rename(lib + QStringLiteral("-away"), lib));
    EXPECT_EQ(readUtf8File(project.file(QStringLiteral("lib/main.dart"))), mainCode);
}

// Clears the terminal first, so that the lines that follow can be compared as a whole text and not
// only by their endings.
TEST_F(WorkspaceScreenTest, ClearTerminalThenTheNextLinesFollow)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    SidePane *side = screen->sidePane();
    UiHarness::click(side->terminalTab());
    EXPECT_EQ(side->activeTab(), SidePane::Tab::Terminal);
    EXPECT_EQ(side->actionButton()->toolTip(), QStringLiteral("Clear Terminal"));
    EXPECT_TRUE(side->terminal()->isVisible());
    UiHarness::click(side->actionButton());
    EXPECT_EQ(paneText(side->terminal()), QStringLiteral("Terminal cleared.\n"));

    UiHarness::click(screen->explorer()->refreshButton());
    // This wait ends at the first change of the text, and the exact comparison follows at once, so
    // the whole line has to arrive in one piece.
    UI_WAIT_UNTIL(paneText(side->terminal()) != QStringLiteral("Terminal cleared.\n"));
    EXPECT_EQ(paneText(side->terminal()),
              QStringLiteral("Terminal cleared.\n\n> Project structure loaded successfully\n"));

    // The toolbar's "Refresh": the tree, then the selected file again from disk.
    writeUtf8FileAtomically(project.file(QStringLiteral("lib/main.dart")),
                            QStringLiteral("void main() {}\n"));
    // The file has been changed behind the workspace's back; the editor shows it only after
    // "Refresh", which is what the next wait looks for.
    const QString before = paneText(side->terminal());
    UiHarness::click(screen->toolbar()->refreshButton());
    UI_WAIT_UNTIL(screen->editor()->code() == QStringLiteral("void main() {}\n"));
    // Two entries in a fixed order: the tree is loaded before the selected file is.
    EXPECT_EQ(paneText(side->terminal()),
              before + QStringLiteral("\n> Project structure loaded successfully\n"
                                      "\n> Loaded file: lib/main.dart\n"));

    UiHarness::click(side->explanationTab());
    EXPECT_EQ(side->activeTab(), SidePane::Tab::Explanation);
    EXPECT_TRUE(side->explanation()->isVisible());
}

// Follows one operation from the dialog to the written helper file, and checks that the URL
// reaches the model without the spaces typed around it.
TEST_F(WorkspaceScreenTest, AddSupabaseThroughItsDialogThenTheButtonGoes)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    PromptPanel *panel = screen->promptPanel();
    UiHarness::click(panel->header());
    UI_WAIT_UNTIL(panel->height() == 200);
    ASSERT_TRUE(panel->addSupabaseButton()->isVisible());
    UiHarness::click(panel->addSupabaseButton());
    ASSERT_NE(ui.dialog(), nullptr);
    EXPECT_EQ(ui.dialog()->title(), QStringLiteral("Add Supabase"));
    UiHarness::type(UiHarness::field(ui.dialog(), QStringLiteral("Supabase URL")),
                    QStringLiteral("  https://demo.supabase.co "));
    // The answer must be waiting before "Add" is clicked, because that click sends the prompt.
    model.answer(QStringLiteral("// File: _SupabaseHelper.dart\nclass SupabaseHelper {}\n"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Add")));
    // The session is idle before the operation starts as well, so the status text is needed to
    // tell the end from the beginning.
    UI_WAIT_UNTIL(!screen->session()->busy() &&
                  screen->statusBar()->status() == QStringLiteral("Successfully added Supabase"));
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(project.file(QStringLiteral("lib/_SupabaseHelper.dart"))));
    UI_WAIT_UNTIL(!panel->addSupabaseButton()->isVisible());
    ASSERT_EQ(model.prompts().size(), 1);
    EXPECT_TRUE(model.prompts().first().contains(QStringLiteral("https://demo.supabase.co")));
    // The check above would also pass for an untrimmed URL, since that contains the trimmed one;
    // this one rules it out.
    EXPECT_FALSE(model.prompts().first().contains(QStringLiteral("  https://demo.supabase.co ")));
    // Free of charge.
    EXPECT_EQ(storedCredits(), 20);
}

// The steps build on each other: each drag starts from the width the one before it left, so their
// order is part of the expectation.
TEST_F(WorkspaceScreenTest, GripsResizeWithinTheirBounds)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    // The flag chooses the explorer's grip or the side pane's, dx is the drag in pixels with right
    // as positive, and width is what the column must measure afterwards.
    struct Step
    {
        const char *name;
        bool explorer;
        int dx;
        int width;
    };
    // The explorer starts at 250: 60 more give 310, a far drag left stops at 100, 30 more give 130
    // and a far drag right stops at 400. The third step shows that the overshoot is not
    // remembered. The side pane starts at 300 and grows to the left, so -80 gives 380; its bounds
    // are 500 and 100.
    const Step steps[] = {
        {"explorer wider", true, 60, 310},
        {"explorer far left", true, -1000, 100},
        {"explorer back from the bound", true, 30, 130},
        {"explorer far right", true, 1000, 400},
        {"side pane wider (drag left)", false, -80, 380},
        {"side pane far left", false, -1000, 500},
        {"side pane far right", false, 1000, 100},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ResizeGrip *grip = step.explorer ? screen->explorerGrip() : screen->sidePaneGrip();
        // The two columns have different types, and the conditional operator needs one common
        // type, hence the casts.
        QWidget *column = step.explorer ? static_cast<QWidget *>(screen->explorer())
                                        : static_cast<QWidget *>(screen->sidePane());
        drag(grip, step.dx);
        EXPECT_EQ(grip->governedWidth(), step.width);
        EXPECT_EQ(column->width(), step.width);
    }
}

// One failing run, one repair and one successful re-run. The delayed answer leaves time in the
// middle to examine the covered screen and to let the SDK succeed again.
TEST_F(WorkspaceScreenTest, ARunThatFailsIsRepairedWhileTheLayerCoversTheScreen)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    const RunDevice desktop = runDevices().first();
    sdk.failOn(QStringLiteral("flutter run"));
    // The repair's answer comes late enough to watch the covered screen.
    CannedResponse repaired = FakeGenerativeEndpoint::answerResponse(
        answerWithMain(QStringLiteral("void main() => runApp(const FixedApp());")));
    repaired.delay = std::chrono::milliseconds(800);
    model.server().enqueue(repaired);

    UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Run")));
    ASSERT_EQ(ui.dialogName(), QStringLiteral("selectPlatformDialog"));
    ScreenDialog *platforms = ui.dialog();
    QStringList labels;
    for (const RunDevice &device : runDevices())
        labels.append(device.operationLabel);
    EXPECT_EQ(labels.first(), desktop.operationLabel);
    QPushButton *previous = nullptr;
    for (const QString &label : labels) {
        QPushButton *button = UiHarness::button(platforms, label);
        ASSERT_NE(button, nullptr);
        if (previous) {
            // The gap is the top of this button less the bottom of the one above it, so the list
            // must stand in the order of runDevices(), 12 pixels apart.
            EXPECT_EQ(button->y() - (previous->y() + previous->height()), 12);
        }
        previous = button;
    }
    UiHarness::click(UiHarness::button(platforms, desktop.operationLabel));
    UI_WAIT_UNTIL(screen->session()->busy());
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);

    // While busy the tools are dimmed and the layer takes a click where "Build" is.
    QPushButton *build = screen->toolbar()->toolButton(QStringLiteral("Build"));
    EXPECT_FALSE(build->isEnabled());
    EXPECT_TRUE(screen->busyLayer()->isActive());
    // The centre of "Build" is translated to the shell's coordinates to find out which widget
    // really lies on top there.
    const QPoint at = ui.shell->mapFromGlobal(build->mapToGlobal(build->rect().center()));
    QWidget *hit = ui.shell->childAt(at);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == screen->busyLayer() || screen->busyLayer()->isAncestorOf(hit));
    // The click goes to the widget found on top. Sent to "Build" itself it would bypass the layer,
    // because QTest delivers the event to the widget it is given.
    QTest::mouseClick(hit, Qt::LeftButton, {},
                      hit->mapFromGlobal(build->mapToGlobal(build->rect().center())));
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);

    UI_WAIT_UNTIL(screen->statusBar()->status().startsWith(QStringLiteral("Solving error")));
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Solving error... (Attempt 1/4)"));
    // This has to come between the start of the repair and the arrival of its answer 800 ms later.
    // Any later and the re-run would fail too, leading to a second attempt.
    sdk.stopFailing();
    UI_WAIT_UNTIL(!screen->session()->busy());
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
    // The count goes back to zero after a success, so a later failure starts again from attempt 1.
    EXPECT_EQ(screen->session()->attemptCount(), 0);
    EXPECT_FALSE(screen->busyLayer()->isActive());
    EXPECT_TRUE(build->isEnabled());
    const QString terminal = screen->session()->terminal().text();
    const QString running =
        QStringLiteral("\n> Running ") + desktop.operationLabel + QStringLiteral("...\n");
    const qsizetype first = terminal.indexOf(running);
    const qsizetype attempt =
        terminal.indexOf(QStringLiteral("\n> Solving error... (Attempt 1/4)\n"));
    const qsizetype solved = terminal.indexOf(QStringLiteral("> Fix applied, re-running app...\n"));
    // The same line is written for both runs, so the search starts behind the fix; from the
    // beginning it would find the first run again.
    const qsizetype second = terminal.indexOf(running, solved);
    // indexOf gives -1 for a missing line. With the first position at 0 or more and each of the
    // next ones strictly greater, a missing line breaks the chain as surely as a wrong order does.
    ASSERT_GE(first, 0);
    EXPECT_LT(first, attempt);
    EXPECT_LT(attempt, solved);
    EXPECT_LT(solved, second);
    EXPECT_TRUE(terminal.endsWith(desktop.successLine + QStringLiteral("\n")));
    EXPECT_EQ(screen->editor()->code(), QStringLiteral("void main() => runApp(const FixedApp());"));
    // Solving is free.
    EXPECT_EQ(storedCredits(), 20);
}

// Types a prompt of four lines, sends it and follows the single credit from the session to the
// chip and the stored profile.
TEST_F(WorkspaceScreenTest, PromptPanelGrowsWithTheTextAndUpdateWithAiSpendsOneCredit)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    PromptPanel *panel = screen->promptPanel();
    EXPECT_FALSE(panel->expanded());
    EXPECT_EQ(panel->height(), 40);
    UiHarness::click(panel->header());
    UI_WAIT_UNTIL(panel->expanded() && panel->height() == 200);

    const QString prompt = QStringLiteral("Add a cart\nwith totals\nand a checkout\nscreen");
    panel->promptField()->setFocus();
    // Line by line, as typed: a line break is the Return key.
    const QStringList lines = prompt.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(panel->promptField(), Qt::Key_Return);
        QTest::keyClicks(panel->promptField(), lines[i]);
    }
    // Four lines no longer fit the opened panel, which grows by 60 pixels from its 200.
    UI_WAIT_UNTIL(panel->height() == 260);
    EXPECT_EQ(screen->session()->promptText(), prompt);

    const QString updated = QStringLiteral("void main() => runApp(const CartApp());");
    model.answer(answerWithMain(updated));
    UiHarness::click(panel->updateButton());
    UI_WAIT_UNTIL(!screen->session()->busy() &&
                  screen->statusBar()->status() == QStringLiteral("Success"));
    // The new balance may reach the session after the operation has ended, so it has a wait of its
    // own before the chip is compared.
    UI_WAIT_UNTIL(screen->session()->credits() == 19);
    EXPECT_EQ(panel->creditsLabel()->text(), QStringLiteral("Credits: 19"));
    EXPECT_EQ(storedCredits(), 19);
    EXPECT_EQ(screen->editor()->code(), updated);
    // A successful update empties the field, so the same prompt is not sent twice by a second
    // click.
    EXPECT_TRUE(panel->promptText().isEmpty());
    ASSERT_EQ(model.prompts().size(), 1);
    EXPECT_TRUE(model.prompts().first().contains(prompt));
}

TEST_F(WorkspaceScreenTest, WithoutCreditsUpdateShowsTheDialogAndUpgradePlanGoesHome)
{
    // The balance is set before the workspace opens, so here it reads 0 from the start. For that
    // reason the screen is opened by hand in this test.
    ui.backend.setProfile(userId, Json{{"credits", 0}});
    // A bare widget stands below the workspace. The home screen found at the end can therefore
    // only have come from "Upgrade Plan".
    ui.open(new QWidget);
    ui.navigator()->pushNamed(QStringLiteral("/update"), project.name());
    auto *screen = ui.top<WorkspaceScreen>();
    ASSERT_NE(screen, nullptr);
    UI_WAIT_UNTIL(screen->isOpened());
    UiHarness::click(screen->promptPanel()->header());
    UI_WAIT_UNTIL(screen->promptPanel()->height() == 200);
    // Nothing typed: nothing to ask for, and no credit is looked at.
    UiHarness::click(screen->promptPanel()->updateButton());
    UI_WAIT_UNTIL(screen->statusBar()->status() == QStringLiteral("Describe the change first"));
    EXPECT_TRUE(ui.dialogName().isEmpty());
    // Taken after the click with an empty prompt, so that the comparison below covers only the
    // refused update.
    const QString terminalBefore = screen->session()->terminal().text();
    screen->promptPanel()->promptField()->setFocus();
    QTest::keyClicks(screen->promptPanel()->promptField(), QStringLiteral("Add a cart"));
    UiHarness::click(screen->promptPanel()->updateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    EXPECT_FALSE(screen->session()->busy());
    // The operation is announced before the credits are looked at, so its line stays in the
    // terminal although nothing was sent to the model.
    EXPECT_EQ(screen->session()->terminal().text(),
              terminalBefore + QStringLiteral("\n> Running Update App...\n"));
    EXPECT_TRUE(model.prompts().isEmpty());
    UiHarness::click(ui.dialog()->button(QStringLiteral("Upgrade Plan")));
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
}

// Takes three dialogs in one session, and their order matters: the file that is deleted is the one
// created first, and the repair then writes to lib/main.dart, the file the editor has returned to.
TEST_F(WorkspaceScreenTest, CreateDeleteAndSolveErrorDialogs)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);

    // "Create New File": a blank name keeps the dialog open; Enter confirms as "Create" does.
    UiHarness::click(screen->explorer()->newFileButton());
    ASSERT_EQ(ui.dialogName(), QStringLiteral("createFileDialog"));
    auto *name = ui.dialog()->findChild<QLineEdit *>(QStringLiteral("fileName"));
    EXPECT_EQ(name->placeholderText(), QStringLiteral("Enter file name (e.g., new_file.dart)"));
    UiHarness::type(name, QStringLiteral("   "));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Create")));
    EXPECT_EQ(ui.dialogName(), QStringLiteral("createFileDialog"));
    // A blank name is refused by both ways of confirming. The dialog stays the same one, so the
    // pointer to its field remains usable below.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(ui.dialogName(), QStringLiteral("createFileDialog"));
    // The spaces around the name are dropped and the path is taken as relative to lib, which gives
    // lib/widgets/card.dart.
    UiHarness::type(name, QStringLiteral(" widgets/card.dart "));
    QTest::keyClick(name, Qt::Key_Return);
    UI_WAIT_UNTIL(screen->tabs()->selected() == QStringLiteral("lib/widgets/card.dart"));
    UI_WAIT_UNTIL(!screen->session()->busy());
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("File created successfully"));
    // The new folder is there, closed, as deeper folders other than "lib" start.
    FileTreeView *tree = screen->explorer()->tree();
    UI_WAIT_UNTIL(tree->row(QStringLiteral("lib/widgets")) != nullptr);
    EXPECT_TRUE(tree->isExpanded(QStringLiteral("lib")));
    EXPECT_FALSE(tree->isExpanded(QStringLiteral("lib/widgets")));
    EXPECT_EQ(tree->row(QStringLiteral("lib/widgets/card.dart")), nullptr);
    UiHarness::click(tree->row(QStringLiteral("lib/widgets")));
    // The row appears only once its folder is open, and it must then show as selected although the
    // selection was made while it was folded away.
    ASSERT_NE(tree->row(QStringLiteral("lib/widgets/card.dart")), nullptr);
    EXPECT_TRUE(tree->row(QStringLiteral("lib/widgets/card.dart"))->property("selected").toBool());

    // "Delete File" of the selected file: the editor goes back to lib/main.dart.
    UiHarness::click(tree->deleteButton(QStringLiteral("lib/widgets/card.dart")));
    ASSERT_EQ(ui.dialogName(), QStringLiteral("deleteFileDialog"));
    EXPECT_NE(ui.dialog()->findChild<QLabel *>(), nullptr);
    // The question is one of possibly several labels, so they are all looked through for its exact
    // text.
    bool asked = false;
    for (QLabel *label : ui.dialog()->findChildren<QLabel *>())
        asked =
            asked || label->text() ==
                         QStringLiteral("Are you sure you want to delete lib/widgets/card.dart?");
    EXPECT_TRUE(asked);
    UiHarness::click(ui.dialog()->button(QStringLiteral("Delete")));
    UI_WAIT_UNTIL(!QFileInfo::exists(project.file(QStringLiteral("lib/widgets/card.dart"))));
    // The file leaves the disk before the editor has moved on, so the tab and its text are waited
    // for separately.
    UI_WAIT_UNTIL(screen->tabs()->selected() == QStringLiteral("lib/main.dart") &&
                  screen->editor()->code() == mainCode);
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("File deleted successfully"));

    // "Solve Error": the red button shows the text in "Error"; "Solve" repairs.
    screen->openSolveError(QStringLiteral("Exception: the error text"));
    ASSERT_EQ(ui.dialogName(), QStringLiteral("solveErrorDialog"));
    // Kept because the error dialog opens on top of this one, and ui.dialog() then gives the upper
    // of the two. After its "Cancel" the repair dialog is in front again, and its "Solve" button
    // is reached through this pointer.
    ScreenDialog *solve = ui.dialog();
    auto *show = solve->findChild<QPushButton *>(QStringLiteral("showError"));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->text(), QStringLiteral("Show Error \n (face 3-4 time regenerate code by giving "
                                           "prompt:regenerate code with no error)"));
    UiHarness::click(show);
    ASSERT_EQ(ui.dialogName(), QStringLiteral("errorDialog"));
    EXPECT_EQ(ui.dialog()->findChild<QLabel *>(QStringLiteral("errorText"))->text(),
              QStringLiteral("Exception: the error text"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("solveErrorDialog"));
    model.answer(answerWithMain(QStringLiteral("void main() {}")));
    UiHarness::click(solve->button(QStringLiteral("Solve")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    UI_WAIT_UNTIL(!screen->session()->busy() &&
                  screen->statusBar()->status() == QStringLiteral("Success"));
    ASSERT_EQ(model.prompts().size(), 1);
    EXPECT_TRUE(model.prompts().first().contains(QStringLiteral("Exception: the error text")));
}

// The screen is destroyed in the middle of a run that is going to fail. A failure normally starts
// a repair and shows progress, so the test looks for the absence of both.
TEST_F(WorkspaceScreenTest, LeavingWhileARunGoesOnDropsItsOutcome)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    // The delay keeps the run going long enough for the screen to be left before the failure
    // arrives.
    sdk.setDelay(1);
    sdk.failOn(QStringLiteral("flutter run"));
    screen->openSelectPlatform();
    UiHarness::click(UiHarness::button(ui.dialog(), runDevices().first().operationLabel));
    UI_WAIT_UNTIL(screen->session()->busy());
    // A QPointer becomes null when its object is destroyed, so it can be asked safely where the
    // plain pointer could not.
    QPointer<WorkspaceScreen> gone(screen);
    ui.navigator()->pop();
    // Objects handed to deleteLater() are destroyed only when their deferred-delete event is
    // delivered; delivering it here makes the screen go now and not at some later wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    // The run fails after the screen went: no repair is asked for, nothing is shown.
    QTest::qWait(2000);
    EXPECT_EQ(ui.navigator()->screenCount(), 1);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_TRUE(model.prompts().isEmpty());
}

// Works the layer by keyboard alone: the focus has to be on "Stop" without a click, stay there
// through other keys, and let Space end the run.
TEST_F(WorkspaceScreenTest, TheLayerShowsTheLiveOutputAndItsStopButtonTakesTheKeyboard)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    sdk.setLongRun(60);
    const RunDevice desktop = runDevices().first();
    UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Run")));
    ASSERT_EQ(ui.dialogName(), QStringLiteral("selectPlatformDialog"));
    UiHarness::click(UiHarness::button(ui.dialog(), desktop.operationLabel));

    OperationProgress *progress = screen->operationProgress();
    QLabel *lines = progress->linesLabel();
    // Waiting for the third progress line shows that the output arrives while the run is still
    // going, not at its end.
    UI_WAIT_UNTIL(lines->isVisible() && lines->text().contains(QLatin1String("Progress 3")));
    EXPECT_TRUE(lines->text().contains(QLatin1String("Note 3")));

    EXPECT_EQ(lines->font().family(), themeFont(ThemeFont::RobotoMono, 12).family());
    EXPECT_TRUE(progress->elapsedLabel()->isVisible());
    // Accepts 0:00 to 0:09, so a slow start does not fail the test as long as it stays under ten
    // seconds.
    EXPECT_TRUE(progress->elapsedLabel()->text().startsWith(QLatin1String("0:0")))
        << progress->elapsedLabel()->text().toStdString();

    // Tab and other keys stay on "Stop".
    QPushButton *stop = progress->stopButton();
    EXPECT_EQ(QApplication::focusWidget(), stop);
    QTest::keyClick(stop, Qt::Key_Tab);
    QTest::keyClick(stop, Qt::Key_Backtab);
    QTest::keyClick(stop, Qt::Key_A);
    EXPECT_EQ(QApplication::focusWidget(), stop);
    // None of the keys so far may have set off the button.
    EXPECT_TRUE(screen->session()->busy());

    // Space presses a focused button in Qt, so this only works if the focus is really on "Stop".
    QTest::keyClick(stop, Qt::Key_Space);
    UI_WAIT_UNTIL(!screen->session()->busy());
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Stopped"));
    EXPECT_FALSE(screen->busyLayer()->isActive());
    const QString terminal = screen->session()->terminal().text();
    // Being the last line, it also shows that nothing was written to the terminal after the stop.
    EXPECT_TRUE(terminal.endsWith(QLatin1String("\n> Stopped by user\n")));
    // A stopped run is not a failed one: no repair may be asked for.
    EXPECT_TRUE(model.prompts().isEmpty());
    // A SIGKILL sent is not yet delivered: on a busy machine that takes a moment.
    EXPECT_TRUE(QTest::qWaitFor([this] { return sdk.livingWaitingProcesses().isEmpty(); }, 1000));
}

// Looks through all the visible buttons at two widths, because a button that has a text when there
// is room may be left with only its icon when there is not.
TEST_F(WorkspaceScreenTest, EveryButtonWithoutTextSaysWhatItDoes)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    UiHarness::click(screen->sidePane()->terminalTab());
    // Wide, then narrow: the tools keep only their icons.
    for (const int width : {1600, 900}) {
        SCOPED_TRACE(width);
        ui.shell->resize(width, 720);
        // Lets the events of the resize be handled, so the buttons are examined in their new form.
        QTest::qWait(0);
        for (QPushButton *button : screen->findChildren<QPushButton *>()) {
            // Passes over buttons that are hidden, that explain themselves by a text, or that have
            // no icon to explain.
            if (!button->isVisibleTo(screen) || !button->text().isEmpty() ||
                button->icon().isNull())
                continue;
            EXPECT_FALSE(button->toolTip().isEmpty()) << button->objectName().toStdString();
        }
    }
}

TEST(WorkspaceStatusBarTest, FailuresShowInTheErrorColour)
{
    UiHarness ui;
    WorkspaceStatusBar bar;
    bar.resize(400, 22);
    // Going from error to normal and back shows that the colour is cleared as well as set. The
    // text stays the same and even contains "Error", so the colour must follow the flag and not
    // the words.
    for (const bool error : {true, false, true}) {
        SCOPED_TRACE(error);
        bar.setStatus(QStringLiteral("Error solved, re-running app..."), error);
        EXPECT_EQ(bar.showsError(), error);
        // A pixel near the upper right corner, at x = 398 of 400 and y = 2, is background and not
        // part of the text on the left.
        const QColor shown = bar.grab().toImage().pixelColor(bar.width() - 2, 2);
        EXPECT_EQ(shown, error ? Theme::error : Theme::Workspace::blue);
    }
}

// Checks the geometry of the busy layer's card at three window sizes while one run goes on, so the
// card has to rearrange itself while it is showing.
TEST_F(WorkspaceScreenTest, TheLayersCardHoldsTheOutputAndStopClearOfTheTerminal)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    sdk.setLongRun(60);
    UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Run")));
    UiHarness::click(UiHarness::button(ui.dialog(), runDevices().first().operationLabel));
    OperationProgress *card = screen->operationProgress();
    UI_WAIT_UNTIL(card->linesLabel()->isVisible());

    // The widgets have different parents, so their own positions cannot be compared; this gives
    // each rectangle in the screen's coordinates.
    const auto inScreen = [screen](const QWidget *widget) {
        return QRect(widget->mapTo(screen, QPoint(0, 0)), widget->size());
    };
    // Larger first and then smaller than at the start, so the card has to shrink again as well as
    // grow.
    for (const QSize size : {QSize(1280, 720), QSize(1600, 1000), QSize(1000, 720)}) {
        SCOPED_TRACE(size.width());
        ui.shell->resize(size);
        // The card follows the screen's width in a step of its own, so both sizes must have
        // settled before anything is measured.
        UI_WAIT_UNTIL(screen->size() == ui.shell->size() &&
                      card->width() == OperationProgress::cardWidthFor(screen->width()));
        QCoreApplication::processEvents();
        const QRect box = inScreen(card);
        EXPECT_TRUE(screen->rect().contains(box));
        EXPECT_FALSE(box.intersects(inScreen(screen->sidePane()))) << box.right();
        EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("Output"));
        // The casts give the list one element type, which the loop needs to deduce it from four
        // different widgets.
        for (const QWidget *part : {static_cast<const QWidget *>(card->titleLabel()),
                                    static_cast<const QWidget *>(card->linesView()),
                                    static_cast<const QWidget *>(card->elapsedLabel()),
                                    static_cast<const QWidget *>(card->stopButton())}) {
            SCOPED_TRACE(part->objectName().toStdString());
            EXPECT_TRUE(part->isVisible());
            EXPECT_TRUE(box.contains(inScreen(part)));
        }
        // The title above the lines, Stop below them.
        EXPECT_LT(inScreen(card->titleLabel()).bottom(), inScreen(card->linesView()).top());
        EXPECT_GT(inScreen(card->stopButton()).top(), inScreen(card->linesView()).bottom());
    }
    // The long run would otherwise still be going when the test ends; waiting for the idle session
    // closes it in order.
    UiHarness::click(card->stopButton());
    UI_WAIT_UNTIL(!screen->session()->busy());
}
