// The frame around the screens: the navigator's stack and dialogs, the notice, the gate's choice
// from the saved sign-in, the start-up's service registrations, auth links and the local backend.
#include "ui_harness.h"

#include "fake_engine.h"

#include "support/console_capture.h"
#include "support/task_helpers.h"

#include "backend/local_backend_process.h"
#include "backend/session.h"
#include "core/errors.h"
#include "core/platform.h"
#include "engine_context.h"
#include "plugin_channels.h"
#include "screens/auth/login_screen.h"
#include "screens/home/home_screen.h"
#include "screens/widgets/network_image.h"
#include "screens/workspace/workspace_screen.h"
#include "shell/auth_gate.h"
#include "shell/auth_link.h"
#include "shell/notice.h"
#include "shell/plugin_platform_services.h"
#include "shell/service_registration.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

// The colour a widget shows at its top left corner, inside any border.
QColor backgroundOf(QWidget *widget)
{
    // The widget has to be at least 3 by 3 pixels, and a border may be up to two pixels wide
    // before it is sampled by mistake.
    return widget->grab().toImage().pixelColor(2, 2);
}

void deleteLaterNow()
{
    // deleteLater() normally takes effect when control returns to the event loop. Sending the
    // deferred deletions here carries them out at once for all objects, so a test can check right
    // afterwards that a QPointer has become null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The name doubles as the object name, by which top() tells the screens apart. The label has no
// parent; the navigator or shell it is handed to takes it over.
QLabel *label(const QString &name)
{
    auto *screen = new QLabel(name);
    screen->setObjectName(name);
    return screen;
}

// A window with an AppShell and no backend: the navigator and the notice need none.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Themed as the program is: the notice bar takes its colours from the style sheet.
        if (qApp->styleSheet().isEmpty())
            Theme::apply(*qApp);
        // The label becomes the bottom of the stack, so these tests start with one screen named
        // "first".
        shell = std::make_unique<AppShell>(label(QStringLiteral("first")));
        shell->resize(800, 600);
        shell->show();
        // Visibility, grabs and clicks need a window that is really on show. A failure here stops
        // the test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    }

    void TearDown() override
    {
        // The window goes first, then the objects it or the test left for later deletion, so none
        // of them reaches into the next test.
        shell.reset();
        deleteLaterNow();
    }

    Navigator *navigator() const { return shell->navigator(); }
    QString top() const
    {
        // An empty stack gives an empty name, so a comparison fails instead of reading through
        // null.
        return navigator()->topScreen() ? navigator()->topScreen()->objectName() : QString();
    }

    std::unique_ptr<AppShell> shell;
};

TEST_F(ShellTest, PushReplaceAndPopWorkTheStackAndDiscardScreens)
{
    QSignalSpy changes(navigator(), &Navigator::topScreenChanged);
    // The QPointer turns null when the label is destroyed, which lets the test tell leaving the
    // window apart from being deleted.
    QPointer<QLabel> second = label(QStringLiteral("second"));
    navigator()->push(second);
    EXPECT_EQ(top(), QStringLiteral("second"));
    EXPECT_EQ(navigator()->screenCount(), 2);
    EXPECT_TRUE(second->isVisible());

    navigator()->replace(label(QStringLiteral("third")));
    EXPECT_EQ(top(), QStringLiteral("third"));
    EXPECT_EQ(navigator()->screenCount(), 2);
    // The replaced screen leaves the window at once (it can no longer navigate) and goes later.
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(Navigator::of(second), nullptr);
    deleteLaterNow();
    EXPECT_FALSE(second);

    navigator()->pop();
    EXPECT_EQ(top(), QStringLiteral("first"));
    navigator()->pop(); // the bottom screen stays
    EXPECT_EQ(top(), QStringLiteral("first"));
    EXPECT_EQ(navigator()->screenCount(), 1);
    // Three changes: the push, the replace and the first pop. The second pop met the bottom screen
    // and must not announce anything.
    EXPECT_EQ(changes.count(), 3);
}

TEST_F(ShellTest, NavigatorIsFoundFromAnyWidgetOfTheWindow)
{
    auto *screen = new QWidget;
    // The button lies two levels below the screen, inside a nameless widget, so the lookup has to
    // climb through several parents.
    auto *inner = new QPushButton(QStringLiteral("deep"), new QWidget(screen));
    navigator()->push(screen);
    EXPECT_EQ(Navigator::of(inner), navigator());
    EXPECT_EQ(AppShell::of(inner), shell.get());
    QLabel outside;
    EXPECT_EQ(Navigator::of(&outside), nullptr);
}

TEST_F(ShellTest, NamedRoutesMakeFreshScreensWithTheirArgument)
{
    navigator()->pushNamed(QStringLiteral("/update"), QStringLiteral("my_app"));
    auto *first = qobject_cast<WorkspaceScreen *>(navigator()->topScreen());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->projectName(), QStringLiteral("my_app"));

    // Same route, other argument: the open workspace must not be reused with a new name, so a
    // second object is expected.
    navigator()->replaceNamed(QStringLiteral("/update"), QStringLiteral("Other App"));
    auto *second = qobject_cast<WorkspaceScreen *>(navigator()->topScreen());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->projectName(), QStringLiteral("Other App"));

    // Created just before the call, so the list compared below can hold nothing but the complaint
    // about the route. The stack stays as it was.
    ConsoleCapture console;
    navigator()->pushNamed(QStringLiteral("/nowhere"));
    EXPECT_EQ(navigator()->topScreen(), second);
    EXPECT_EQ(console.lines(),
              QStringList{QStringLiteral("Could not find a route named \"/nowhere\"")});
}

struct DialogParts
{
    QDialog *dialog;
    QPushButton *ok;
};

// The dialog is made without a parent, as showDialog() is to place it in the window. OK is its
// sole way to an accepted result. At 300 by 150 it leaves room around it in a window of 800 by
// 600, which the clicks beside it need.
DialogParts makeDialog()
{
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("testDialog"));
    auto *layout = new QVBoxLayout(dialog);
    auto *ok = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(new QLabel(QStringLiteral("Sure?")));
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(300, 150);
    return {dialog, ok};
}

TEST_F(ShellTest, ShowDialogReturnsAtOnceAndFinishesWithTheDialogsResult)
{
    auto [dialog, ok] = makeDialog();
    std::optional<int> result;
    // showDialog() hands back a task, and the lambda gets its value once the task finishes. With
    // the shell as context, the callback is tied to the window's life.
    QCoro::connect(navigator()->showDialog(dialog), shell.get(), [&](int r) { result = r; });
    // Open inside the window, above the screen, and nothing waited.
    EXPECT_FALSE(result);
    EXPECT_EQ(navigator()->topDialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog has become a child widget of the window and not a window of its own, which is why
    // the notice can later lie above it.
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_EQ(Navigator::of(ok), navigator());

    QPointer<QDialog> guard(dialog);
    QTest::mouseClick(ok, Qt::LeftButton);
    // The click accepts the dialog, but the result travels through the event loop and must be
    // waited for.
    UI_WAIT_UNTIL(result.has_value());
    EXPECT_EQ(*result, int(QDialog::Accepted));
    EXPECT_EQ(navigator()->topDialog(), nullptr);
    deleteLaterNow();
    EXPECT_FALSE(guard);
}

TEST_F(ShellTest, PopClosesTheTopDialogBeforeAnyScreen)
{
    navigator()->push(label(QStringLiteral("second")));
    auto lower = makeDialog();
    auto upper = makeDialog();
    std::optional<int> lowerResult, upperResult;
    QCoro::connect(navigator()->showDialog(lower.dialog), shell.get(),
                   [&](int r) { lowerResult = r; });
    // Shown second, so this dialog lies on top and is the one the first pop has to take.
    QCoro::connect(navigator()->showDialog(upper.dialog), shell.get(),
                   [&](int r) { upperResult = r; });
    EXPECT_EQ(navigator()->dialogCount(), 2);

    navigator()->pop();
    UI_WAIT_UNTIL(upperResult.has_value());
    // Closing by pop counts as a cancel, so a caller waiting for the result sees Rejected and not
    // a choice.
    EXPECT_EQ(*upperResult, int(QDialog::Rejected));
    EXPECT_EQ(navigator()->topDialog(), lower.dialog);
    EXPECT_EQ(top(), QStringLiteral("second"));

    navigator()->pop();
    UI_WAIT_UNTIL(lowerResult.has_value());
    EXPECT_EQ(top(), QStringLiteral("second"));
    navigator()->pop();
    EXPECT_EQ(top(), QStringLiteral("first"));
}

TEST_F(ShellTest, ClickingBesideADialogClosesOnlyADismissibleOne)
{
    QWidget *barrierArea = shell.get();
    auto blocking = makeDialog();
    std::optional<int> blockingResult;
    QCoro::connect(navigator()->showDialog(blocking.dialog, /*dismissible=*/false), shell.get(),
                   [&](int r) { blockingResult = r; });
    // The dialog's parent is the area that covers the window around it; a click beside the dialog
    // lands there.
    QWidget *barrier = blocking.dialog->parentWidget();
    QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
    // Nothing is expected to happen, so the test gives a possible closing 50 ms to show itself
    // before it checks.
    QTest::qWait(50);
    EXPECT_FALSE(blockingResult);
    EXPECT_TRUE(blocking.dialog->isVisible());
    // The first dialog must be gone before the second opens, or its barrier would still be in the
    // window.
    blocking.dialog->accept();
    UI_WAIT_UNTIL(blockingResult.has_value());

    auto dismissible = makeDialog();
    std::optional<int> dismissibleResult;
    QCoro::connect(navigator()->showDialog(dismissible.dialog), shell.get(),
                   [&](int r) { dismissibleResult = r; });
    // A click inside the dialog is the dialog's own.
    QTest::mouseClick(dismissible.dialog, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::qWait(50);
    EXPECT_FALSE(dismissibleResult);
    // Near the lower left corner: the window is 600 high, so y is 595, well away from a dialog of
    // 150 pixels.
    QTest::mouseClick(dismissible.dialog->parentWidget(), Qt::LeftButton, {},
                      QPoint(5, barrierArea->height() - 5));
    UI_WAIT_UNTIL(dismissibleResult.has_value());
    EXPECT_EQ(*dismissibleResult, int(QDialog::Rejected));
}

TEST_F(ShellTest, TheScreenBelowAnOpenDialogGetsNoKeys)
{
    auto *screen = new QWidget;
    auto *edit = new QLineEdit(screen);
    navigator()->push(screen);
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    // Shows that typing reaches the field to begin with; otherwise the unchanged text further down
    // would prove nothing.
    ASSERT_EQ(edit->text(), QStringLiteral("ab"));

    auto parts = makeDialog();
    navigator()->showDialog(parts.dialog);
    // QTest sends the keys straight to the field, whatever has the focus. Moving the focus to the
    // dialog would not be enough; the screen below has to refuse them.
    QTest::keyClicks(edit, QStringLiteral("cd"));
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));

    parts.dialog->reject();
    UI_WAIT_UNTIL(navigator()->dialogCount() == 0);
    QTest::keyClicks(edit, QStringLiteral("ef"));
    // "cd" is lost and not kept for later: once the dialog is gone, typing goes on from "ab".
    EXPECT_EQ(edit->text(), QStringLiteral("abef"));
}

TEST_F(ShellTest, ADialogDestroyedWithoutClosingFinishesRejected)
{
    auto parts = makeDialog();
    std::optional<int> result;
    QCoro::connect(navigator()->showDialog(parts.dialog), shell.get(), [&](int r) { result = r; });
    // Deleted outright, without accept() or reject(). The task still has to finish, or whoever
    // awaits it would wait for ever.
    delete parts.dialog;
    UI_WAIT_UNTIL(result.has_value());
    EXPECT_EQ(*result, int(QDialog::Rejected));
    EXPECT_EQ(navigator()->dialogCount(), 0);
}

TEST_F(ShellTest, NoticeShowsForFourSecondsInItsKindsColour)
{
    NoticeBar *bar = shell->noticeBar();
    showNotice(navigator()->topScreen(), QStringLiteral("Saved"), NoticeKind::Success);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->text(), QStringLiteral("Saved"));
    EXPECT_EQ(backgroundOf(bar), Theme::success);
    // The bar spans the full width and ends at the window's lower edge.
    EXPECT_EQ(bar->geometry().bottom(), shell->rect().bottom());
    EXPECT_EQ(bar->width(), shell->width());

    QElapsedTimer elapsed;
    elapsed.start();
    // Three of the first notice's four seconds go by. Should its timer still run when the second
    // notice appears, the bar would vanish after about one second, far below the 3900 ms asked
    // for.
    QTest::qWait(3000);
    // A newer notice takes the place of the old one and gets its own four seconds.
    showNotice(navigator()->topScreen(), QStringLiteral("Failed"), NoticeKind::Error);
    elapsed.restart();
    EXPECT_EQ(bar->text(), QStringLiteral("Failed"));
    EXPECT_EQ(backgroundOf(bar), Theme::error);
    UI_WAIT_UNTIL(!bar->isVisible());
    // The clock is restarted just after the notice appears, so it may read slightly under four
    // seconds; the upper bound allows a second for a slow machine.
    EXPECT_GE(elapsed.elapsed(), 3900);
    EXPECT_LE(elapsed.elapsed(), 5000);

    showNotice(navigator()->topScreen(), QStringLiteral("Plain"), NoticeKind::Plain);
    EXPECT_EQ(backgroundOf(bar), Theme::noticeBackground);
    EXPECT_EQ(bar->kind(), NoticeKind::Plain);
}

TEST_F(ShellTest, NoticeStaysAboveAnOpenDialog)
{
    auto parts = makeDialog();
    navigator()->showDialog(parts.dialog);
    // The notice is asked for from a button inside the dialog, and it must still reach the bar of
    // the window around it.
    showNotice(parts.ok, QStringLiteral("Please enter a valid project name"), NoticeKind::Error);
    QTest::qWait(10);
    const QWidget *topmost = shell->childAt(shell->noticeBar()->geometry().center());
    // childAt() returns the innermost child at that point, which may be a part of the bar, so an
    // inner widget counts as well.
    EXPECT_TRUE(topmost == shell->noticeBar() || shell->noticeBar()->isAncestorOf(topmost));
}

TEST(Notice, OutsideAWindowGoesToTheConsole)
{
    // A label with no parent has no AppShell around it, and so no bar that could show the text.
    QLabel alone;
    ConsoleCapture console;
    showNotice(&alone, QStringLiteral("nobody sees this"), NoticeKind::Error);
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("nobody sees this")});
}

TEST(ServiceRegistration, AFailingRegistrationIsReportedAndTheOthersStillRun)
{
    QStringList ran;
    ConsoleCapture console;
    // The functions run in the order given. The two failing ones throw different types, Failure
    // and a standard exception, so both ways of reporting are covered. The result counts the ones
    // that succeeded: 5 - 2 = 3.
    const int registered = registerEach({
        {QStringLiteral("file picker"), [&] { ran << QStringLiteral("file picker"); }},
        {QStringLiteral("image picker"), [] { throw Failure(QStringLiteral("no display")); }},
        {QStringLiteral("documents folder"), [&] { ran << QStringLiteral("documents folder"); }},
        {QStringLiteral("preferences store"), [] { throw std::runtime_error("disk full"); }},
        {QStringLiteral("URL opener"), [&] { ran << QStringLiteral("URL opener"); }},
    });
    EXPECT_EQ(registered, 3);
    EXPECT_EQ(ran, (QStringList{"file picker", "documents folder", "URL opener"}));
    // A Failure brings the prefix "Exception: " with its text, while a standard exception is
    // reported by its bare message.
    EXPECT_EQ(console.lines(), (QStringList{"Registering the image picker failed: Exception: no "
                                            "display. The program may not work as expected.",
                                            "Registering the preferences store failed: disk full. "
                                            "The program may not work as expected."}));
}

TEST(AuthLink, TheCodeComesFromTheQueryOrTheFragment)
{
    struct Case
    {
        const char *link;
        // Empty when the link carries no usable code: an error link, "code=" with nothing after
        // it, or text that is not a link. Percent signs are decoded, so a%2Bb becomes a+b, and a
        // fragment is read like a query.
        std::optional<QString> code;
    } cases[] = {
        {"quelvo://login-callback?code=abc-123", QStringLiteral("abc-123")},
        {"quelvo://login-callback#code=xyz&type=signup", QStringLiteral("xyz")},
        {"https://example.com/cb?state=1&code=a%2Bb", QStringLiteral("a+b")},
        {"quelvo://login-callback?error=access_denied", std::nullopt},
        {"quelvo://login-callback?code=", std::nullopt},
        {"not a link", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(authCodeFromLink(QString::fromLatin1(c.link)), c.code);
    }
}

// The gate with the program's client against the local backend.
class AuthGateTest : public ::testing::Test
{
protected:
    // Runs the pending deletions while the harness still exists, since it is a member and goes
    // after this.
    void TearDown() override { deleteLaterNow(); }

    // The screen that the gate shows inside itself. It is null once something else lies on top, so
    // the casts in the tests then fail cleanly.
    QWidget *gateScreen() const
    {
        auto *gate = qobject_cast<AuthGate *>(harness.navigator()->topScreen());
        return gate ? gate->currentScreen() : nullptr;
    }

    UiHarness harness;
};

TEST_F(AuthGateTest, WithoutASavedSignInTheGateShowsTheLoginScreen)
{
    harness.open(new AuthGate);
    EXPECT_NE(qobject_cast<LoginScreen *>(gateScreen()), nullptr);
    EXPECT_FALSE(qobject_cast<AuthGate *>(harness.navigator()->topScreen())->signedIn());
}

TEST_F(AuthGateTest, ASavedSignInShowsTheHomeScreenAtOnceAndASignOutTheLoginScreen)
{
    harness.signedInUser();
    // A new run: the client is created again and restores the saved sign-in before any screen.
    await(BackendClient::initialize(harness.backend.config()));
    ASSERT_TRUE(BackendClient::instance()->currentSession());
    harness.open(new AuthGate);
    // Checked right after opening and without a wait: the login screen must not flash up before a
    // saved sign-in takes effect.
    EXPECT_NE(qobject_cast<HomeScreen *>(gateScreen()), nullptr);

    await(BackendClient::instance()->signOut());
    // The gate learns of the sign-out from the session, so the change of screen is awaited.
    UI_WAIT_UNTIL(qobject_cast<LoginScreen *>(gateScreen()) != nullptr);
}

TEST_F(AuthGateTest, AnExpiredSavedSignInWithoutRefreshTokenEndsOnTheLoginScreen)
{
    harness.signedInUser();
    const QString key = BackendClient::instance()->sessionStorageKey();
    std::optional<QString> stored = Platform::preferences()->value(key);
    ASSERT_TRUE(stored);
    // Text that cannot be parsed gives a null value, and the check below stops the test before the
    // fields are touched.
    Json session = parseJson(stored->toUtf8()).value_or(Json());
    ASSERT_TRUE(session.is_object());
    // An hour in the past. With the refresh token taken out too, the session cannot be renewed and
    // has to end.
    session["expires_at"] = QDateTime::currentSecsSinceEpoch() - 3600;
    session.erase("refresh_token");
    Platform::preferences()->setValue(key, QString::fromUtf8(compactJson(session)));

    // The changed session is written back first, because this is the call that reads it.
    await(BackendClient::initialize(harness.backend.config()));
    harness.open(new AuthGate);
    // Installed without an expiry check: the home screen first.
    EXPECT_NE(qobject_cast<HomeScreen *>(gateScreen()), nullptr);
    // This check is what ends the expired session; until then the gate goes by the saved one.
    BackendClient::instance()->validateSavedSession();
    UI_WAIT_UNTIL(qobject_cast<LoginScreen *>(gateScreen()) != nullptr);
}

TEST_F(AuthGateTest, ACoveredGateSwitchesOnlyWhenItIsOnTopAgain)
{
    harness.open(new AuthGate);
    auto *gate = qobject_cast<AuthGate *>(harness.navigator()->topScreen());
    QPointer<QWidget> login = gate->currentScreen();
    // The register screen above it signs the user up; the gate below must not build a home
    // screen (its opening reads would report failures over the register screen).
    harness.navigator()->push(label(QStringLiteral("register")));
    harness.signedInUser();
    // Time for the gate to react wrongly: the sign-in has happened, and the covered gate must
    // still hold the same login screen.
    QTest::qWait(50);
    EXPECT_EQ(gate->currentScreen(), login.data());
    EXPECT_FALSE(harness.shell->noticeBar()->isVisible());

    harness.navigator()->pop();
    // Uncovering the gate is what makes it catch up with the sign-in it sat out.
    UI_WAIT_UNTIL(qobject_cast<HomeScreen *>(gate->currentScreen()) != nullptr);
}

TEST_F(AuthGateTest, AGateThatWasReplacedNoLongerFollowsTheSession)
{
    harness.signedInUser();
    harness.open(new AuthGate);
    QPointer<QWidget> gate = harness.navigator()->topScreen();
    // The replaced gate is deleted later, so it may still be alive when the sign-out comes. It
    // must no longer act on it, and "after" has to stay on top.
    harness.navigator()->replace(label(QStringLiteral("after")));
    await(BackendClient::instance()->signOut());
    QTest::qWait(20);
    EXPECT_EQ(harness.navigator()->topScreen()->objectName(), QStringLiteral("after"));
    deleteLaterNow();
    EXPECT_FALSE(gate);
}

TEST(PluginPlatformServices, PickersAndTheOpenerGoThroughTheirPluginChannels)
{
    FakeEngine engine;
    // The fake engine records the calls and returns this value for them, so one list serves both
    // pickers below.
    engine.answer.value = QStringList{QStringLiteral("/home/u/icon.png")};
    PluginFilePicker files(&engine);
    EXPECT_EQ(await(files.pickFiles(QStringLiteral("Select assets"), QStringLiteral("Data"),
                                    {"png", "json"}, true)),
              QStringList{QStringLiteral("/home/u/icon.png")});
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].channel, QString::fromLatin1(PluginChannels::fileSelector));
    EXPECT_EQ(engine.calls[0].method, QStringLiteral("openFiles"));
    const QVariantMap arguments = engine.calls[0].arguments.toMap();
    EXPECT_EQ(arguments.value("title").toString(), QStringLiteral("Select assets"));
    EXPECT_EQ(arguments.value("filterDescription").toString(), QStringLiteral("Data"));
    EXPECT_EQ(arguments.value("extensions").toStringList(), (QStringList{"png", "json"}));
    EXPECT_TRUE(arguments.value("multiple").toBool());

    PluginImagePicker images(&engine);
    // The image picker takes the same kind of list, but hands out a single path: the first entry,
    // or nothing when the list is empty.
    EXPECT_EQ(await(images.pickImage(QStringLiteral("Images (*.png)"), {"png"})),
              std::optional<QString>(QStringLiteral("/home/u/icon.png")));
    // The second call overall, so this index depends on exactly one pick having come before.
    const QVariantMap imageArguments = engine.calls[1].arguments.toMap();
    EXPECT_FALSE(imageArguments.value("multiple").toBool());
    EXPECT_EQ(imageArguments.value("filterDescription").toString(),
              QStringLiteral("Images (*.png)"));
    EXPECT_EQ(imageArguments.value("extensions").toStringList(), QStringList{"png"});
    engine.answer.value = QStringList(); // cancelled
    EXPECT_EQ(await(images.pickImage(QStringLiteral("Images (*.png)"), {"png"})), std::nullopt);

    engine.answer =
        PluginReply{{}, QStringLiteral("unavailable"), QStringLiteral("No plugin handles it")};
    // The reply's message reaches the caller as a failure with the prefix "Exception: "; the code
    // "unavailable" does not appear in it.
    EXPECT_EQ(failureOf(files.pickFiles(QStringLiteral("x"), {}, {}, false)),
              QStringLiteral("Exception: No plugin handles it"));

    // The launcher answers before the call returns.
    engine.answerAtOnce = true;
    engine.answer = PluginReply{true, {}, {}};
    // openUrl() returns a plain bool and no task, so the reply has to come during the call. The
    // bool is the plugin's own answer, as the second call shows with false.
    PluginUrlOpener opener(&engine);
    EXPECT_TRUE(opener.openUrl(
        QUrl(QStringLiteral("https://docs.flutter.dev/get-started/install/windows"))));
    EXPECT_EQ(engine.calls.back().channel, QString::fromLatin1(PluginChannels::urlLauncher));
    EXPECT_EQ(engine.calls.back().arguments.toMap().value("url").toString(),
              QStringLiteral("https://docs.flutter.dev/get-started/install/windows"));
    engine.answer = PluginReply{false, {}, {}};
    EXPECT_FALSE(opener.openUrl(QUrl(QStringLiteral("https://example.com"))));
}

// The local backend's signed logo address reaches the home screen in the backend configuration;
// no child process started afterwards inherits its token.
TEST(LocalBackendProcess, TheSignedLogoAddressTravelsInTheConfigurationOnly)
{
    // Declared before the process, so it is destroyed after it and the folder outlives the backend
    // that works in it.
    QTemporaryDir data;
    LocalBackendProcess process;
    const BackendConfig config =
        await(process.start(LocalBackend::programPath(), data.filePath(QStringLiteral("backend"))));
    const QString token = QUrlQuery(QUrl(config.logoUrl)).queryItemValue(QStringLiteral("token"));
    // An empty token would make the search through the environment below meaningless, so the test
    // stops here and shows the address.
    ASSERT_FALSE(token.isEmpty()) << config.logoUrl.toStdString();

    QProcess child;
    // env prints the variables it has inherited, which is what a child started after the backend
    // gets to see.
    child.start(QStringLiteral("env"), QStringList());
    ASSERT_TRUE(child.waitForFinished(10000));
    const QByteArray environment = child.readAllStandardOutput();
    // Shows that a real environment was read. With empty output the two checks below would pass
    // without saying anything.
    EXPECT_TRUE(environment.contains("HOME="));
    EXPECT_FALSE(environment.contains("QUELVO_LOGO_URL"));
    EXPECT_FALSE(environment.contains(token.toLatin1()));

    await(BackendClient::initialize(config));
    auto shell = std::make_unique<AppShell>(new HomeScreen);
    shell->resize(1280, 720);
    shell->show();
    auto *logo = shell->findChild<NetworkImage *>(QStringLiteral("homeLogo"));
    ASSERT_NE(logo, nullptr);
    // The address has to work as well as stay private: the image counts as loaded when the backend
    // has accepted the token.
    UI_WAIT_UNTIL(logo->state() == NetworkImage::State::Loaded);
    // The window goes while the backend is still running, as the process is stopped at the end of
    // the test.
    shell.reset();
    deleteLaterNow();
}

TEST(Theme, FontsAndIconsComeFromTheAssetsFolder)
{
    if (!QFileInfo::exists(Theme::assetsFolder() + QStringLiteral("/fonts/Poppins_400Regular.ttf")))
        GTEST_SKIP() << "no fetched assets in " << Theme::assetsFolder().toStdString();
    EXPECT_EQ(themeFont(ThemeFont::Poppins, 14).family(), QStringLiteral("Poppins"));
    EXPECT_EQ(themeFont(ThemeFont::SourceCodePro, 13).family(), QStringLiteral("Source Code Pro"));
    EXPECT_EQ(themeFont(ThemeFont::RobotoMono, 13, QFont::Bold).family(),
              QStringLiteral("Roboto Mono"));

    const QIcon icon = materialIcon(QStringLiteral("lock"), Theme::accent);
    ASSERT_FALSE(icon.isNull());
    // The points sampled below are coordinates in this 48 by 48 picture and would hit other parts
    // of the icon at another size.
    const QImage image = icon.pixmap(48, 48).toImage();
    EXPECT_EQ(image.pixelColor(16, 36).rgba(), Theme::accent.rgba()); // the padlock's body
    EXPECT_EQ(image.pixelColor(24, 30).alpha(), 0);                   // its keyhole
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // An unknown name gives a null icon, so callers can test for it.
    EXPECT_TRUE(materialIcon(QStringLiteral("no_such_icon")).isNull());
}

} // namespace

TEST(ThemeTest, OneStyleSheetWithEveryColourFilledIn)
{
    const QString sheet = Theme::styleSheet();
    // An @ marks a place still to be filled, so none may be left. On failure the message shows 40
    // characters from the first one on.
    EXPECT_FALSE(sheet.contains(u'@')) << sheet.mid(sheet.indexOf(u'@'), 40).toStdString();
    EXPECT_TRUE(sheet.contains(Theme::css(Theme::Workspace::blue)));

    // The screens take their look from it alone: no widget of theirs carries a sheet of its own.
    UiHarness ui;
    ui.signedInUser();
    FakeSdk sdk;
    await(ProjectStore::createProject(QStringLiteral("todo_list")));
    ui.open(new HomeScreen);
    UI_WAIT_UNTIL(!ui.top<HomeScreen>()->isBusy() && !ui.top<HomeScreen>()->isCheckingToolchain());
    // The screens are stacked and not replaced, so they are still in the window when its widgets
    // are gathered below. The workspace has to be open before its dialog can be added.
    ui.navigator()->push(new LoginScreen);
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), QStringLiteral("todo_list"));
    ui.navigator()->pushNamed(QStringLiteral("/update"), QStringLiteral("todo_list"));
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>()->isOpened());
    ui.top<WorkspaceScreen>()->openSelectPlatform();
    // The search goes through the whole tree, covered screens and the open dialog included. A
    // failure names the widget by class and object name.
    for (QWidget *widget : ui.shell->findChildren<QWidget *>()) {
        EXPECT_TRUE(widget->styleSheet().isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}
