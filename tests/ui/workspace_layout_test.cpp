// Where things sit in the workspace: the editor keeps its room in a small window, its buttons
// cover no code, a dirty tab keeps its size under the pointer, and a notice leaves "Update With
// AI" uncovered.

#include "workspace_fixture.h"

#include "screens/workspace/code_editor.h"
#include "screens/workspace/editor_tabs.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/side_pane.h"
#include "shell/notice.h"

#include <QPlainTextEdit>

namespace {

using WorkspaceLayoutTest = WorkspaceFixture;

} // namespace

TEST_F(WorkspaceLayoutTest, TheEditorKeepsItsRoomInASmallWindow)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    struct Case
    {
        QSize window;
        int explorer; // expected widths; 0: narrowed, the editor at least its minimum
        int side;
    };
    for (const Case &c :
         {Case{{1600, 1000}, 250, 300}, Case{{1280, 720}, 250, 300}, Case{{800, 600}, 0, 0}}) {
        SCOPED_TRACE(c.window.width());
        ui.shell->resize(c.window);
        UI_WAIT_UNTIL(screen->size() == c.window);
        QCoreApplication::processEvents();
        const int editor = screen->editor()->width();
        const int explorer = screen->explorer()->width();
        const int side = screen->sidePane()->width();
        if (c.explorer) {
            EXPECT_EQ(explorer, c.explorer);
            EXPECT_EQ(side, c.side);
        } else {
            EXPECT_GE(editor, WorkspaceScreen::minimumEditorWidth);
            EXPECT_GT(editor, explorer);
            EXPECT_GT(editor, side);
            // In proportion, and never below the grips' own minimum.
            EXPECT_LT(std::abs(explorer * 300 - side * 250), 300 * 2);
            EXPECT_GE(explorer, WorkspaceScreen::minimumColumnWidth);
        }
    }
    // Wide again: the widths of the grips come back.
    ui.shell->resize(1280, 720);
    UI_WAIT_UNTIL(screen->explorer()->width() == 250 && screen->sidePane()->width() == 300);
}

TEST_F(WorkspaceLayoutTest, TheEditorsButtonsCoverNoCodeAndADirtyTabKeepsItsSize)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    CodeEditor *editor = screen->editor();
    // The first line of code starts below the buttons.
    const auto buttonsBottom = [editor] {
        QWidget *buttons = editor->modeButton()->parentWidget();
        return buttons->mapTo(editor, QPoint(0, buttons->height())).y();
    };
    EXPECT_LE(buttonsBottom(), editor->viewport()->geometry().top());

    UiHarness::click(editor->modeButton());
    UI_WAIT_UNTIL(screen->session()->editMode() && editor->saveButton()->isVisible());
    EXPECT_LE(buttonsBottom(), editor->viewport()->geometry().top());
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("// dirty"));
    UI_WAIT_UNTIL(screen->session()->hasUnsavedEdits());
    QWidget *tab = screen->tabs()->tab(QStringLiteral("lib/main.dart"));
    ASSERT_NE(tab, nullptr);
    UI_WAIT_UNTIL(screen->tabs()->unsavedMarker(QStringLiteral("lib/main.dart"))->isVisible());
    QCoreApplication::processEvents();
    const QSize before = tab->size();
    // Over the tab, then over its close button.
    QTest::mouseMove(tab, QPoint(8, tab->height() / 2));
    QTest::qWait(50);
    EXPECT_EQ(tab->size(), before);
    QWidget *close = screen->tabs()->closeButton(QStringLiteral("lib/main.dart"));
    QTest::mouseMove(close, close->rect().center());
    QTest::qWait(50);
    EXPECT_EQ(tab->size(), before);
}

TEST_F(WorkspaceLayoutTest, ANoticeStandsAboveUpdateWithAi)
{
    WorkspaceScreen *screen = openWorkspace();
    ASSERT_NE(screen, nullptr);
    PromptPanel *prompt = screen->promptPanel();
    prompt->setExpanded(true);
    QPushButton *update = prompt->findChild<QPushButton *>(QStringLiteral("updateWithAiButton"));
    ASSERT_NE(update, nullptr);
    UI_WAIT_UNTIL(update->isVisible() && prompt->height() > 150);
    QCoreApplication::processEvents();
    showNotice(screen, QStringLiteral("Explanation copied!"), NoticeKind::Plain);
    ASSERT_EQ(ui.notice(), QStringLiteral("Explanation copied!"));
    const QRect notice = ui.shell->noticeBar()->geometry();
    const QRect button(update->mapTo(ui.shell.get(), QPoint(0, 0)), update->size());
    EXPECT_FALSE(notice.intersects(button)) << notice.bottom() << " " << button.top();
    // Still at the bottom where nothing is to be kept clear: in a screen without the button.
    prompt->setExpanded(false);
    UI_WAIT_UNTIL(!update->isVisible());
    showNotice(screen, QStringLiteral("Explanation copied!"), NoticeKind::Plain);
    EXPECT_EQ(ui.shell->noticeBar()->geometry().bottom(), ui.shell->height() - 1);
}
