// Every way the workspace writes the editor's text, asked for or not, records the file as it was
// first: a "Save" snapshot in History that brings it back.

#include "workspace_fixture.h"

#include "projects/project_history.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/workspace_toolbar.h"

#include <functional>

namespace {

// Adds nothing to the fixture; it only gives the test a suite name of its own.
class WorkspaceSaveHistoryTest : public WorkspaceFixture
{
};

} // namespace

// Each case goes the same way: write a known file, open the workspace, type at the end of the
// file, save in the case's manner, then look at the disk and restore the newest snapshot.
TEST_F(WorkspaceSaveHistoryTest, EveryKindOfSaveLeavesASnapshotOfTheFileAsItWas)
{
    const QString mainPath = project.file(QStringLiteral("lib/main.dart"));
    const struct
    {
        const char *name;
        std::function<void(WorkspaceScreen *)> save;
    } cases[] = {
        {"a file in the explorer",
         [](WorkspaceScreen *screen) {
             UiHarness::click(screen->explorer()->tree()->row(QStringLiteral("pubspec.yaml")));
         }},
        {"another tab",
         [](WorkspaceScreen *screen) {
             UiHarness::click(screen->tabs()->tab(QStringLiteral("pubspec.yaml")));
         }},
        {"Refresh",
         [](WorkspaceScreen *screen) { UiHarness::click(screen->toolbar()->refreshButton()); }},
        {"closing the tab",
         [](WorkspaceScreen *screen) {
             UiHarness::click(screen->tabs()->closeButton(QStringLiteral("lib/main.dart")));
         }},
        {"View Mode",
         [](WorkspaceScreen *screen) { UiHarness::click(screen->editor()->modeButton()); }},
        {"Save", [](WorkspaceScreen *screen) { UiHarness::click(screen->editor()->saveButton()); }},
        {"Ctrl+S",
         [](WorkspaceScreen *screen) { QTest::keySequence(screen->editor(), QKeySequence::Save); }},
        {"Back to Projects",
         [](WorkspaceScreen *screen) { UiHarness::click(screen->toolbar()->backButton()); }},
        {"closing the window", [](WorkspaceScreen *screen) { screen->window()->close(); }},
    };
    int version = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The number keeps the cases apart, as they share one project and its history. In the
        // third case the text is "// version 3", so neither a stale editor nor a snapshot left by
        // the second case can pass for the right one.
        const QString before = QStringLiteral("// version %1\n").arg(++version);
        writeUtf8FileAtomically(mainPath, before);
        WorkspaceScreen *screen = openWorkspace();
        ASSERT_NE(screen, nullptr);
        CodeEditor *editor = screen->editor();
        // A second tab, for the cases that leave the file through one.
        UiHarness::click(screen->explorer()->tree()->row(QStringLiteral("pubspec.yaml")));
        UI_WAIT_UNTIL(screen->tabs()->selected() == QStringLiteral("pubspec.yaml"));
        UiHarness::click(screen->tabs()->tab(QStringLiteral("lib/main.dart")));
        UI_WAIT_UNTIL(editor->code() == before);
        UiHarness::click(editor->modeButton());
        UI_WAIT_UNTIL(screen->session()->editMode());
        editor->setFocus();
        // Ctrl+End puts the caret after the final newline, so the typed text becomes a line of its
        // own and the expected file is simply before plus that text.
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("// typed"));
        const QString typed = before + QStringLiteral("// typed");
        // The save must not start until the session holds the last typed character, or a shorter
        // text would be written.
        UI_WAIT_UNTIL(screen->session()->editorText() == typed);

        c.save(screen);

        UI_WAIT_UNTIL(readUtf8File(mainPath) == typed);
        // The history is read from the project folder and not through the screen, because some
        // cases have already closed it.
        const std::vector<HistorySnapshot> snapshots = ProjectHistory(project.folder()).snapshots();
        ASSERT_FALSE(snapshots.empty());
        EXPECT_EQ(snapshots.front().label, QStringLiteral("Save"));
        ProjectHistory(project.folder()).restore(snapshots.front().id);
        // Restoring must give the text from before typing, which shows that the snapshot was taken
        // ahead of the write and not after it.
        EXPECT_EQ(readUtf8File(mainPath), before);
    }
}
