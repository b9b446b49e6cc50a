// A screen that leaves the window (replaced by the navigator, or swapped out by the gate) is gone
// at once: what it still has running finds it unmounted, and its dialogs go with it.
#include "ui_harness.h"

#include "support/task_helpers.h"

#include "screens/auth/login_screen.h"
#include "screens/home/home_dialogs.h"
#include "screens/home/home_screen.h"
#include "screens/widgets/mounted.h"
#include "shell/auth_gate.h"
#include "shell/notice.h"

#include <functional>

namespace {

void deleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

ScreenDialog *openDialogOver(QWidget *context, const QString &name, ScreenDialog::Closing closing)
{
    auto *dialog = new ScreenDialog(name, closing);
    dialog->setObjectName(name);
    dialog->openOver(context);
    return dialog;
}

class DiscardedScreenTest : public ::testing::Test
{
protected:
    void TearDown() override { deleteLaterNow(); }

    UiHarness ui;
    FakeSdk sdk;
};

} // namespace

TEST_F(DiscardedScreenTest, TheGateSwapsTheHomeScreenOutWithItsDialogsAtOnce)
{
    ui.signedInUser();
    // The home screen blocks the program: nothing the user can do closes this dialog.
    sdk.failOn(QStringLiteral("flutter --version"));
    ui.open(new AuthGate);
    auto *gate = qobject_cast<AuthGate *>(ui.navigator()->topScreen());
    ASSERT_NE(gate, nullptr);
    QPointer<HomeScreen> home = qobject_cast<HomeScreen *>(gate->currentScreen());
    ASSERT_TRUE(home);
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("flutterNotInstalledDialog"));
    QPointer<QDialog> blocking = ui.navigator()->topDialog();
    // And one the user opened over it.
    QPointer<HomeDialogs::CreateProject> create = home->openCreateDialog();
    ASSERT_EQ(ui.navigator()->dialogCount(), 2);

    // Signed out (the background check of the saved sign-in can do this at any time); the gate
    // switches on its next turn, and only that turn runs here: the old screen's deletion is
    // still pending.
    QCoro::Task<> signingOut = BackendClient::instance()->signOut();
    QCoreApplication::sendPostedEvents(gate, QEvent::MetaCall);
    ASSERT_NE(qobject_cast<LoginScreen *>(gate->currentScreen()), nullptr);
    ASSERT_TRUE(home);

    EXPECT_FALSE(isMounted(home));
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_EQ(ui.navigator()->topDialog(), nullptr);
    ASSERT_TRUE(blocking && create);
    EXPECT_FALSE(blocking->isVisible());
    EXPECT_FALSE(create->isVisible());

    // What the old screen still had running reaches the window no more.
    home->openCreateDialog();
    showNotice(home, QStringLiteral("Error fetching profile: late"), NoticeKind::Error);
    QCoreApplication::processEvents();
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_TRUE(ui.notice().isEmpty());
    EXPECT_EQ(ui.top<AuthGate>(), gate);

    await(std::move(signingOut));
    deleteLaterNow();
    EXPECT_FALSE(home);
    EXPECT_FALSE(blocking);
    EXPECT_FALSE(create);
}

TEST_F(DiscardedScreenTest, AReplacedScreenTakesItsOwnDialogsAndLeavesTheOthers)
{
    struct Case
    {
        const char *name;
        ScreenDialog::Closing closing;
        std::function<void(Navigator *)> discard;
    };
    const Case cases[] = {
        {"replace, dismissible dialogs", ScreenDialog::Closing::Dismissible,
         [](Navigator *navigator) { navigator->replace(new QLabel(QStringLiteral("next"))); }},
        {"replace, blocking dialogs", ScreenDialog::Closing::Blocking,
         [](Navigator *navigator) { navigator->replace(new QLabel(QStringLiteral("next"))); }},
        {"replaceNamed, dialogs only its buttons close", ScreenDialog::Closing::ButtonsOnly,
         [](Navigator *navigator) { navigator->replaceNamed(QStringLiteral("/update"), "x"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *bottom = new QWidget;
        ui.open(bottom);
        QPointer<ScreenDialog> belowDialog =
            openDialogOver(bottom, QStringLiteral("below"), ScreenDialog::Closing::Dismissible);
        QPointer<QWidget> top = new QWidget;
        auto *inner = new QPushButton(QStringLiteral("deep"), top);
        ui.navigator()->push(top);
        // One opened from the screen, one from a widget inside it, one from inside that dialog.
        QPointer<ScreenDialog> first = openDialogOver(top, QStringLiteral("first"), c.closing);
        QPointer<ScreenDialog> second = openDialogOver(inner, QStringLiteral("second"), c.closing);
        QPointer<ScreenDialog> third = openDialogOver(second, QStringLiteral("third"), c.closing);
        ASSERT_EQ(ui.navigator()->dialogCount(), 4);

        c.discard(ui.navigator());
        ASSERT_TRUE(top);
        EXPECT_FALSE(isMounted(top));
        EXPECT_EQ(ui.navigator()->dialogCount(), 1);
        EXPECT_EQ(ui.navigator()->topDialog(), belowDialog.data());
        for (const QPointer<ScreenDialog> &gone : {first, second, third}) {
            ASSERT_TRUE(gone);
            EXPECT_FALSE(gone->isVisible());
        }
        EXPECT_TRUE(belowDialog->isVisible());

        deleteLaterNow();
        EXPECT_FALSE(top || first || second || third);
        ui.shell.reset();
        deleteLaterNow();
    }
}
