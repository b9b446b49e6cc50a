// The toolbar's "History": the snapshots an AI update left, what the history leaves out, and
// restoring one through the operation wrapper once confirmed, after which the tree and the
// editor show the files as they were.

#include "workspace_fixture.h"

#include "projects/project_history.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/file_explorer.h"
#include "screens/workspace/file_tree_view.h"
#include "screens/workspace/history_dialog.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTreeWidget>

namespace {

class WorkspaceHistoryTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        // The base set-up must come first: it signs the user in, installs the model and writes the
        // lib/main.dart that the workspace then opens.
        WorkspaceFixture::SetUp();
        screen = openWorkspace();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the screen
        // without checking it again.
        ASSERT_NE(screen, nullptr);
    }

    // Gives null when the dialog on top is of another type. A function that returns a value cannot
    // use ASSERT, so the callers check the result before going on.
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
    // With no snapshot there is nothing to select, and Cancel is the only way on.
    EXPECT_FALSE(dialog->button(QStringLiteral("Restore"))->isEnabled());
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
}

TEST_F(WorkspaceHistoryTest, RestoringTheSnapshotBeforeAnUpdateBringsBackTheOldFiles)
{
    // The update changes main.dart and adds a file.
    const QString updated = QStringLiteral("void main() => runApp(const CartApp());");
    // The headers name files without a folder, yet the results are looked for under lib/. The new
    // code has no final newline, which the exact comparison with the editor's text relies on.
    model.answer(QStringLiteral("// File: main.dart\n") + updated +
                 QStringLiteral("\n// File: cart.dart\nclass Cart {}\n// Dependencies: []"));
    screen->session()->setPromptText(QStringLiteral("Add a cart"));
    UiHarness::click(screen->promptPanel()->header());
    // The button is clicked only once the panel has reached its open height.
    UI_WAIT_UNTIL(screen->promptPanel()->height() == 200);
    UiHarness::click(screen->promptPanel()->updateButton());
    EXPECT_TRUE(screen->session()->busy());
    // While the session is busy the history cannot be opened, so no restore starts from here in
    // the middle of an update.
    EXPECT_FALSE(screen->toolbar()->historyButton()->isEnabled());
    // The end of the busy state alone would not tell success from failure, hence the status as
    // well.
    UI_WAIT_UNTIL(!screen->session()->busy() &&
                  screen->statusBar()->status() == QStringLiteral("Success"));
    ASSERT_EQ(screen->editor()->code(), updated);
    ASSERT_TRUE(QFileInfo::exists(project.file(QStringLiteral("lib/cart.dart"))));
    // Putting cart.dart in the tree by hand now gives its later disappearance a meaning: nobody
    // clicks refresh after the restore, so the restore itself has to update the tree.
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
    // A snapshot is listed but not preselected; Restore waits for a choice.
    EXPECT_FALSE(restore->isEnabled());
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(restore->isEnabled());

    // Kept to recognise new output. Right after the confirmation the session may not be busy yet,
    // so waiting for idle alone could end before the restore has begun.
    const QString terminal = screen->session()->terminal().text();
    UiHarness::click(restore);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("restoreConfirmDialog"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Restore")));
    // Confirming closes the list along with the question.
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    UI_WAIT_UNTIL(!screen->session()->busy() && screen->session()->terminal().text() != terminal);
    EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
    // The earlier text is cut off by its length, which works because the terminal only gains text
    // here. The comparison stops at the bracket, before the part that varies.
    const QString appended = screen->session()->terminal().text().mid(terminal.size());
    EXPECT_TRUE(appended.startsWith(QStringLiteral(
        "\n> Running Restore...\nRestored the files as they were before Update App (")))
        << appended.toStdString();
    EXPECT_EQ(screen->editor()->code(), workspaceMainCode());
    EXPECT_EQ(readUtf8File(project.file(QStringLiteral("lib/main.dart"))), workspaceMainCode());
    // A file the update added is removed, not just the changed one put back.
    EXPECT_FALSE(QFileInfo::exists(project.file(QStringLiteral("lib/cart.dart"))));
    UI_WAIT_UNTIL(screen->explorer()->tree()->row(QStringLiteral("lib/cart.dart")) == nullptr);

    // The restore is listed in turn, newest first.
    dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    // The restore records the current files before replacing them: one snapshot from the update
    // plus one from the restore makes two.
    ASSERT_EQ(dialog->list()->topLevelItemCount(), 2);
    EXPECT_EQ(dialog->list()->topLevelItem(0)->text(1), QStringLiteral("Restore"));
    EXPECT_EQ(dialog->list()->topLevelItem(1)->text(1), QStringLiteral("Update App"));
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
}

TEST_F(WorkspaceHistoryTest, RestoreAsksFirstNamingTheSnapshotAndCancelRestoresNothing)
{
    ProjectHistory history(project.folder());
    // The record has to precede the write below. The other way round, the snapshot would hold the
    // changed code and restoring it would prove nothing.
    ASSERT_TRUE(history.record(QStringLiteral("Update Version")));
    // A copy, because the front of the list is a different snapshot once the restore has been
    // recorded.
    const HistorySnapshot snapshot = history.snapshots().front();
    const QString changed = QStringLiteral("void main() => runApp(const Changed());\n");
    writeUtf8FileAtomically(project.file(QStringLiteral("lib/main.dart")), changed);

    HistoryDialog *dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    // Selected once for both rounds, so the choice must survive a cancelled confirmation.
    dialog->list()->setCurrentItem(dialog->list()->topLevelItem(0));
    const QString terminal = screen->session()->terminal().text();
    // Cancel has to come first: it leaves the list open for the second round, while Restore closes
    // both dialogs.
    for (const QString &answer : {QStringLiteral("Cancel"), QStringLiteral("Restore")}) {
        SCOPED_TRACE(answer.toStdString());
        UiHarness::click(dialog->button(QStringLiteral("Restore")));
        UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("restoreConfirmDialog"));
        ScreenDialog *confirm = ui.dialog();
        EXPECT_EQ(confirm->title(), QStringLiteral("Restore Files"));
        QStringList texts;
        for (const QLabel *label : confirm->findChildren<QLabel *>())
            texts << label->text();
        // No-break spaces become plain ones so that the phrases below match however the text is
        // kept from wrapping.
        const QString text = texts.join(u'\n').replace(QChar::Nbsp, u' ');
        EXPECT_TRUE(text.contains(QStringLiteral("before Update Version (") +
                                  ProjectHistory::timeText(snapshot.time) + u')'))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("recorded first, as \"Restore\"")) &&
                    text.contains(QStringLiteral("can be undone")))
            << text.toStdString();
        // The list stays below, for another choice.
        EXPECT_EQ(ui.navigator()->dialogCount(), 2);
        UiHarness::click(confirm->button(answer));
        if (answer == QStringLiteral("Cancel")) {
            UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("historyDialog"));
            // Gives a restore started by mistake time to show itself; checking at once could pass
            // too early.
            QTest::qWait(100);
            EXPECT_EQ(screen->session()->terminal().text(), terminal);
            EXPECT_EQ(readUtf8File(project.file(QStringLiteral("lib/main.dart"))), changed);
            EXPECT_EQ(history.snapshots().size(), 1u);
        }
    }
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    UI_WAIT_UNTIL(!screen->session()->busy() && screen->session()->terminal().text() != terminal);
    EXPECT_EQ(readUtf8File(project.file(QStringLiteral("lib/main.dart"))), workspaceMainCode());
    EXPECT_EQ(history.snapshots().front().label, QStringLiteral("Restore"));
}

TEST_F(WorkspaceHistoryTest, TheDialogNamesWhatTheLatestRecordLeftOut)
{
    // A 30 MB video, written at once (sparse), and a cloned package.
    {
        // The block closes the file before the record is made. The folder is created first, since
        // opening a file for writing does not create it.
        QFile video(project.file(QStringLiteral("assets/video.mp4")));
        QDir().mkpath(QFileInfo(video).path());
        ASSERT_TRUE(video.open(QIODevice::WriteOnly));
        ASSERT_TRUE(video.resize(30 * 1024 * 1024));
    }
    writeUtf8FileAtomically(project.file(QStringLiteral("packages/foo/.git/HEAD")),
                            QStringLiteral("ref: refs/heads/main\n"));
    // An ordinary source file inside the clone: the message still names the package once, as a
    // folder, not file by file.
    writeUtf8FileAtomically(project.file(QStringLiteral("packages/foo/lib/foo.dart")),
                            QStringLiteral("class Foo {}\n"));
    ASSERT_TRUE(ProjectHistory(project.folder()).record(QStringLiteral("Save")));

    HistoryDialog *dialog = openHistory();
    ASSERT_NE(dialog, nullptr);
    auto *line = dialog->findChild<QLabel *>(QStringLiteral("historyLeftOut"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("Not recorded: assets/video.mp4 (over 10 MB), "
                                           "packages/foo (its own git repository)"))
        << line->text().toStdString();
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
}

TEST(HistoryLeftOutText, NamesTheFirstFewAndCountsTheRest)
{
    using Reason = HistoryLeftOut::Reason;
    const HistoryLeftOut video{QStringLiteral("assets/video.mp4"), Reason::TooLarge};
    const HistoryLeftOut package{QStringLiteral("packages/foo"), Reason::OwnRepository};
    // At 64 characters this path is too long to show whole. It is expected as 48: the first 16, an
    // ellipsis and the last 31, which keeps the end of the file name readable.
    const HistoryLeftOut deep{
        QStringLiteral("assets/recordings/2026/december/product_launch_keynote_final.mov"),
        Reason::TooLarge};
    // An empty list gives an empty text. Of five entries three are named and 5 - 3 = 2 are
    // counted; repeated entries are not merged.
    const struct
    {
        std::vector<HistoryLeftOut> leftOut;
        QString text;
    } cases[] = {
        {{}, QString()},
        {{package}, QStringLiteral("Not recorded: packages/foo (its own git repository)")},
        {{deep},
         QStringLiteral("Not recorded: assets/recording\u2026roduct_launch_keynote_final.mov "
                        "(over 10 MB)")},
        {{video, package, video, package, video},
         QStringLiteral("Not recorded: assets/video.mp4 (over 10 MB), packages/foo (its own git "
                        "repository), assets/video.mp4 (over 10 MB) and 2 more")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HistoryDialog::leftOutText(c.leftOut), c.text) << c.text.toStdString();
}

} // namespace
