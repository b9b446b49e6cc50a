// The toolbar's "History": the snapshots an AI update left, and restoring one through the
// operation wrapper, after which the tree and the editor show the files as they were.

#include "workspace_fixture.h"

#include "screens/code_editor.h"
#include "screens/file_explorer.h"
#include "screens/file_tree_view.h"
#include "screens/history_dialog.h"
#include "screens/prompt_panel.h"
#include "screens/workspace_status_bar.h"
#include "screens/workspace_toolbar.h"

#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

namespace {

class WorkspaceHistoryTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        screen = openWorkspace();
        ASSERT_NE(screen, nullptr);
    }

    HistoryDialog *openHistory()
    {
        UiHarness::click(screen->toolbar()->historyButton());
        UI_EXPECT_EVENTUALLY(ui.dialogName() == QStringLiteral("historyDialog"));
        return qobject_cast<HistoryDialog *>(ui.dialog());
    }

    WorkspaceScreen *screen = nullptr;
};

TEST_F(WorkspaceHistoryTest, AnEmptyHistorySaysSoAndRestoresNothing)
{
    HistoryDialog *dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("History"));
    auto *message = dialog->findChild<QLabel *>(QStringLiteral("historyMessage"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), HistoryDialog::emptyText());
    EXPECT_FALSE(dialog->button(QStringLiteral("Restore"))->isEnabled());
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
}

TEST_F(WorkspaceHistoryTest, RestoringTheSnapshotBeforeAnUpdateBringsBackTheOldFiles)
{
    // The update changes main.dart and adds a file.
    const QString updated = QStringLiteral("void main() => runApp(const CartApp());");
    model.answer(QStringLiteral("// File: main.dart\n") + updated +
                 QStringLiteral("\n// File: cart.dart\nclass Cart {}\n// Dependencies: []"));
    screen->session()->setPromptText(QStringLiteral("Add a cart"));
    UiHarness::click(screen->promptPanel()->header());
    UI_WAIT_UNTIL(screen->promptPanel()->height() == 200);
    UiHarness::click(screen->promptPanel()->updateButton());
    EXPECT_TRUE(screen->session()->busy());
    EXPECT_FALSE(screen->toolbar()->historyButton()->isEnabled());
    UI_WAIT_UNTIL(!screen->session()->busy() &&
                  screen->statusBar()->status() == QStringLiteral("Success"));
    ASSERT_EQ(screen->editor()->code(), updated);
    ASSERT_TRUE(QFileInfo::exists(project.file(QStringLiteral("lib/cart.dart"))));
    UiHarness::click(screen->explorer()->refreshButton());
    UI_WAIT_UNTIL(screen->explorer()->tree()->row(QStringLiteral("lib/cart.dart")) != nullptr);

    HistoryDialog *dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    QTreeWidget *list = dialog->list();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Update App"));
    // main.dart, cart.dart and the log of the model's answer.
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("3"));
    QPushButton *restore = dialog->button(QStringLiteral("Restore"));
    EXPECT_FALSE(restore->isEnabled());
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(restore->isEnabled());

    const QString terminal = screen->session()->terminal().text();
    UiHarness::click(restore);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    UI_WAIT_UNTIL(!screen->session()->busy() && screen->session()->terminal().text() != terminal);
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
    const QString appended = screen->session()->terminal().text().mid(terminal.size());
    EXPECT_TRUE(appended.startsWith(QStringLiteral(
        "\n> Running Restore...\nRestored the files as they were before Update App (")))
        << appended.toStdString();
    EXPECT_EQ(screen->editor()->code(), workspaceMainCode());
    EXPECT_EQ(readUtf8File(project.file(QStringLiteral("lib/main.dart"))), workspaceMainCode());
    EXPECT_FALSE(QFileInfo::exists(project.file(QStringLiteral("lib/cart.dart"))));
    UI_WAIT_UNTIL(screen->explorer()->tree()->row(QStringLiteral("lib/cart.dart")) == nullptr);

    // The restore is listed in turn, newest first.
    dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->list()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(1), QStringLiteral("Restore"));
    EXPECT_EQ(dialog->list()->topLevelItem(1)->text(1), QStringLiteral("Update App"));
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
}

} // namespace
