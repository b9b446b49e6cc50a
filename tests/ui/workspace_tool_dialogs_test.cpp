// The toolbar's build and project tools: each dialog from its button, its texts and empty-value
// rules, and one confirmed run on the starter project through the operation wrapper.

#include "workspace_fixture.h"

#include "screens/workspace/build_target_dialog.h"
#include "screens/workspace/identity_dialog.h"
#include "screens/workspace/keystore_dialog.h"
#include "screens/workspace/version_dialog.h"
#include "screens/workspace/workspace_status_bar.h"
#include "screens/workspace/workspace_toolbar.h"
#include "toolchain/build_target.h"
#include "tools/project_tools.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// Every test starts with an open workspace and drives it through real button clicks. The helpers
// compare the terminal text and the sdk call log before and after a click, so a test proves both
// what a tool did and that a refused input did nothing.
class WorkspaceToolDialogsTest : public WorkspaceFixture
{
protected:
    void SetUp() override
    {
        WorkspaceFixture::SetUp();
        screen = openWorkspace();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
        // screen without checking it again.
        ASSERT_NE(screen, nullptr);
    }

    // The dialog that the toolbar button opens, by its object name.
    ScreenDialog *openTool(const QString &button, const QString &dialogName)
    {
        // The wait alone does not tell the caller how it ended, so the name is compared once more
        // and a mismatch becomes nullptr. Callers assert on the result before they touch the
        // dialog.
        UiHarness::click(screen->toolbar()->toolButton(button));
        UI_EXPECT_EVENTUALLY(ui.dialogName() == dialogName);
        return ui.dialogName() == dialogName ? ui.dialog() : nullptr;
    }

    // Clicks the button and expects the dialog to stay, having started nothing.
    void expectStaysOpen(ScreenDialog *dialog, const QString &button)
    {
        // Taken before the click, so that even a single line written by a refused click shows up
        // as a difference.
        const QString terminal = screen->session()->terminal().text();
        UiHarness::click(dialog->button(button));
        // Gives an operation that starts late, from the event loop, a chance to show itself.
        // Without the pause the checks below could pass simply because they ran first.
        QTest::qWait(50);
        // Compares the pointer, not the name: the very same dialog must still be up, with what was
        // typed in it.
        EXPECT_EQ(ui.dialog(), dialog);
        EXPECT_FALSE(screen->session()->busy());
        EXPECT_EQ(screen->session()->terminal().text(), terminal);
        // The whole log has to be empty, not just unchanged, so a test that has already run a
        // command must clear the log before it calls this.
        EXPECT_TRUE(sdk.calls().isEmpty());
    }

    // Confirms, then waits for the operation to end with "Success"; returns what it appended.
    QString confirmAndFinish(ScreenDialog *dialog, const QString &button)
    {
        const QString terminal = screen->session()->terminal().text();
        UiHarness::click(dialog->button(button));
        // Checked without waiting: the confirming click itself has to close the dialog.
        EXPECT_EQ(ui.navigator()->dialogCount(), 0);
        // Both halves are needed. "Not busy" alone could already hold before the operation starts,
        // and changed text alone holds as soon as the first line is written, while the operation
        // is still running.
        UI_EXPECT_EVENTUALLY(!screen->session()->busy() &&
                             screen->session()->terminal().text() != terminal);
        EXPECT_EQ(screen->statusBar()->status(), QStringLiteral("Success"));
        // Cuts by length, which relies on the terminal being appended to: if it held 40 characters
        // before the click, the result starts at index 40.
        return screen->session()->terminal().text().mid(terminal.size());
    }

    // The texts of the dialog's buttons, left to right.
    static QStringList buttonRow(ScreenDialog *dialog, const QStringList &texts)
    {
        // Finds the buttons by text, then orders them by their x position, so the result reflects
        // the layout and not the order of the texts passed in. x() is relative to the parent, so
        // the buttons have to share one.
        QList<QPushButton *> buttons;
        for (const QString &text : texts)
            buttons.append(dialog->button(text));
        std::sort(buttons.begin(), buttons.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QStringList row;
        for (QPushButton *button : buttons)
            row.append(button->text());
        return row;
    }

    // The header line that opens an operation's output: "Build" gives "\n> Running Build...\n".
    // The leading newline belongs to it, so it can be matched against the very start of the
    // appended text.
    static QString running(const QString &label)
    {
        return QStringLiteral("\n> Running ") + label + QStringLiteral("...\n");
    }

    // Set by SetUp; GoogleTest makes a new fixture object for each test, so no screen is carried
    // over from one test to the next.
    WorkspaceScreen *screen = nullptr;
};

} // namespace

TEST_F(WorkspaceToolDialogsTest, BuildTargetsStackAndOneBuildsThroughTheWrapper)
{
    ScreenDialog *dialog = openTool(QStringLiteral("Build"), QStringLiteral("buildTargetDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Select Build Target"));
    EXPECT_EQ(dialog->closing(), ScreenDialog::Closing::ButtonsOnly);
    // Stays null for the first button, so the gap is measured between neighbours: twice for three
    // buttons.
    QPushButton *previous = nullptr;
    for (const QString text : {"Android APK", "Web", "Appbundle"}) {
        SCOPED_TRACE(text.toStdString());
        QPushButton *button = UiHarness::button(dialog, text);
        ASSERT_NE(button, nullptr);
        if (previous) {
            // y plus height is where the previous button ends. With one at y 100 and 40 high, the
            // next has to start at 152.
            EXPECT_EQ(button->y() - (previous->y() + previous->height()), 12);
        }
        previous = button;
    }

    // "Cancel" starts nothing and writes nothing.
    const QString terminal = screen->session()->terminal().text();
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    // The dialog is gone by now; this leaves time for anything the closing might have set off.
    QTest::qWait(50);
    EXPECT_EQ(screen->session()->terminal().text(), terminal);
    EXPECT_TRUE(sdk.calls().isEmpty());

    // Opened afresh, since the earlier pointer belongs to the cancelled dialog.
    dialog = openTool(QStringLiteral("Build"), QStringLiteral("buildTargetDialog"));
    ASSERT_NE(dialog, nullptr);
    // The target button is itself the confirmation: there is no second button to press after
    // choosing "Web".
    const QString appended = confirmAndFinish(dialog, QStringLiteral("Web"));
    EXPECT_TRUE(appended.startsWith(running(QStringLiteral("Build")))) << appended.toStdString();
    // Only the header and the closing message are pinned down; whatever the build prints between
    // them is left open.
    EXPECT_TRUE(appended.endsWith(QStringLiteral("\nApp built successfully for web at ") +
                                  project.native(QStringLiteral("build/web")) +
                                  QStringLiteral("\n")))
        << appended.toStdString();
    // Compares the complete list, so an extra command before or after the build would fail as
    // well. This works because the cancelled round above left the log empty.
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter build web --release")});
}

TEST_F(WorkspaceToolDialogsTest, KeystoreTakesTheAliasTrimmedAndThePasswordAsTyped)
{
    ScreenDialog *opened =
        openTool(QStringLiteral("Android Signing"), QStringLiteral("keystoreDialog"));
    // qobject_cast passes a null through, so the one assertion below covers both a dialog that did
    // not open and one of another class.
    auto *dialog = qobject_cast<KeystoreDialog *>(opened);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Generate Keystore"));
    EXPECT_EQ(dialog->closing(), ScreenDialog::Closing::ButtonsOnly);
    QLineEdit *alias = UiHarness::field(dialog, QStringLiteral("Alias"));
    QLineEdit *password = UiHarness::field(dialog, QStringLiteral("Password"));
    ASSERT_TRUE(alias && password);
    EXPECT_EQ(alias->placeholderText(), QStringLiteral("Enter keystore alias"));
    // The length the hint names is the one that is checked (see the typo test: 5 is refused).
    EXPECT_EQ(password->placeholderText(), QStringLiteral("Enter keystore password (minimum 6)"));
    EXPECT_EQ(alias->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // The field is passed along with the query, so that a style which answers differently for this
    // widget is heard.
    EXPECT_EQ(
        password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
        0x2022);
    // The texts are given in the opposite order to the expected one, so the check fails if
    // buttonRow did not really sort by position.
    EXPECT_EQ(buttonRow(dialog, {QStringLiteral("Generate"), QStringLiteral("Cancel")}),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Generate")}));

    // An alias of spaces is empty; so is a missing password.
    UiHarness::type(alias, QStringLiteral("   "));
    // A password that is long enough, so the blank alias is the one reason left for the refusal.
    UiHarness::type(password, QStringLiteral("secret12"));
    expectStaysOpen(dialog, QStringLiteral("Generate"));
    UiHarness::type(alias, QStringLiteral("upload"));
    // Now the other way round: the alias is good and the password is empty.
    password->clear();
    expectStaysOpen(dialog, QStringLiteral("Generate"));

    // Nothing is remembered between openings.
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    // Both openings use the same object name. Without this wait openTool could find the old dialog
    // still there and take it for the new one.
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    dialog = qobject_cast<KeystoreDialog *>(
        openTool(QStringLiteral("Android Signing"), QStringLiteral("keystoreDialog")));
    ASSERT_NE(dialog, nullptr);
    // Read through the new dialog's own accessors: alias and password above still point at the
    // fields of the first dialog.
    EXPECT_TRUE(dialog->aliasField()->text().isEmpty());
    EXPECT_TRUE(dialog->passwordField()->text().isEmpty());

    // GTEST_SKIP returns from the test here. The dialog checks above have run by then; the rest
    // needs the real program to create a key store.
    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
    // Spaces inside and after the password are part of it (a leading one the file escapes).
    const QString secret = QStringLiteral("pass word ");
    // The alias gets spaces on both sides and must end up as "keyAlias=upload" in the properties
    // file, while the password keeps its trailing space.
    UiHarness::type(dialog->aliasField(), QStringLiteral("  upload  "));
    UiHarness::type(dialog->passwordField(), secret);
    const QString appended = confirmAndFinish(dialog, QStringLiteral("Generate"));
    EXPECT_TRUE(appended.startsWith(running(QStringLiteral("Generate Keystore"))));
    EXPECT_TRUE(appended.contains(QStringLiteral("\n✓ Keystore created successfully (")));
    EXPECT_TRUE(appended.contains(QStringLiteral("\n✓ key.properties file created\n")));
    EXPECT_TRUE(
        appended.contains(QStringLiteral("\n✓ build.gradle updated with signing configuration")));
    // The password must not be echoed in the terminal.
    EXPECT_FALSE(appended.contains(secret));
    EXPECT_TRUE(QFileInfo(project.file(QStringLiteral("android/app/upload-keystore.jks"))).size() >
                0);
    // The whole file is compared. The one password serves for both the store and the key, its
    // trailing space sits right before the line break, and storeFile is a bare file name although
    // the key store lies in android/app.
    EXPECT_EQ(readUtf8File(project.file(QStringLiteral("android/key.properties"))),
              QStringLiteral("storePassword=") + secret + QStringLiteral("\nkeyPassword=") +
                  secret + QStringLiteral("\nkeyAlias=upload\nstoreFile=upload-keystore.jks\n"));
    EXPECT_TRUE(readUtf8File(project.file(QStringLiteral("android/app/build.gradle")))
                    .contains(QStringLiteral("signingConfig signingConfigs.release")));
}

TEST_F(WorkspaceToolDialogsTest, VersionOpensWithTheCurrentOneAndUpdatesTheManifest)
{
    const QString pubspec = project.file(QStringLiteral("pubspec.yaml"));
    const QString before = readUtf8File(pubspec);
    // The replacement at the end of the test looks for exactly this line. If it were absent,
    // replace() would change nothing and the expected text would equal the original.
    ASSERT_TRUE(before.contains(QStringLiteral("\nversion: 1.0.0+1\n")));

    auto *dialog = qobject_cast<VersionDialog *>(
        openTool(QStringLiteral("Update Version"), QStringLiteral("versionDialog")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Update Version"));
    EXPECT_EQ(dialog->closing(), ScreenDialog::Closing::ButtonsOnly);
    QLineEdit *version = UiHarness::field(dialog, QStringLiteral("Version (e.g., 1.0.0)"));
    QLineEdit *buildNumber = UiHarness::field(dialog, QStringLiteral("Build Number"));
    ASSERT_TRUE(version && buildNumber);
    EXPECT_EQ(version->placeholderText(), QStringLiteral("Enter version number"));
    EXPECT_EQ(buildNumber->placeholderText(), QStringLiteral("Enter build number"));
    // The manifest's "1.0.0+1" is split at the plus sign: "1.0.0" goes into the first field and
    // "1" into the second.
    EXPECT_EQ(version->text(), QStringLiteral("1.0.0"));
    EXPECT_EQ(buildNumber->text(), QStringLiteral("1"));
    EXPECT_EQ(buttonRow(dialog, {QStringLiteral("Update"), QStringLiteral("Cancel")}),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Update")}));

    UiHarness::type(buildNumber, QStringLiteral("  "));
    // The version field still holds the valid "1.0.0", so the blank build number alone causes the
    // refusal.
    expectStaysOpen(dialog, QStringLiteral("Update"));
    UiHarness::type(version, QStringLiteral(" 2.1.0 "));
    UiHarness::type(buildNumber, QStringLiteral("7 "));
    const QString appended = confirmAndFinish(dialog, QStringLiteral("Update"));
    // Compared as a whole, so nothing may be printed between the header and the result. Both
    // values are trimmed before they are joined: " 2.1.0 " and "7 " become "2.1.0+7".
    EXPECT_EQ(appended, running(QStringLiteral("Update Version")) +
                            QStringLiteral("Version updated successfully to 2.1.0+7\n"));
    // Built from the complete original text, so a change to any other line of the manifest, even
    // in spacing, fails the comparison.
    QString expected = before;
    expected.replace(QStringLiteral("\nversion: 1.0.0+1\n"),
                     QStringLiteral("\nversion: 2.1.0+7\n"));
    EXPECT_EQ(readUtf8File(pubspec), expected);
}

TEST_F(WorkspaceToolDialogsTest, AVersionThatCannotBeReadOpensNothingAndSaysNothing)
{
    const QString pubspec = project.file(QStringLiteral("pubspec.yaml"));
    QString text = readUtf8File(pubspec);
    // Drops the "+1", leaving a version without a build number; this is the form the tool cannot
    // read.
    text.replace(QStringLiteral("\nversion: 1.0.0+1\n"), QStringLiteral("\nversion: 1.0.0\n"));
    writeUtf8FileAtomically(pubspec, text);
    const QString terminal = screen->session()->terminal().text();
    const QString status = screen->statusBar()->status();

    // Clicks directly, because openTool would wait for a dialog and report its absence as a
    // failure.
    UiHarness::click(screen->toolbar()->toolButton(QStringLiteral("Update Version")));
    // That nothing happens cannot be waited for as a condition, so a fixed time has to pass before
    // the checks mean anything.
    QTest::qWait(200);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
    EXPECT_EQ(ui.notice(), QString());
    EXPECT_EQ(screen->session()->terminal().text(), terminal);
    EXPECT_EQ(screen->statusBar()->status(), status);
    EXPECT_FALSE(screen->session()->busy());
}

TEST_F(WorkspaceToolDialogsTest, AppNameIsTakenAsTypedAndPackageNameTrimmed)
{
    // "Change App Name": no caption, an empty field; spaces around the name stay.
    ScreenDialog *opened = openTool(QStringLiteral("App Name"), QStringLiteral("appNameDialog"));
    auto *dialog = qobject_cast<IdentityDialog *>(opened);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Change App Name"));
    EXPECT_EQ(dialog->closing(), ScreenDialog::Closing::ButtonsOnly);
    // The hint says the rule that is checked: spaces are fine, "=" is not.
    EXPECT_EQ(dialog->field()->placeholderText(),
              QStringLiteral("Quelvo App (spaces allowed, no \"=\")"));
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    // There is no caption if each label is either the title or empty; an empty label shows nothing
    // and is allowed.
    for (QLabel *label : dialog->findChildren<QLabel *>())
        EXPECT_TRUE(label->text().isEmpty() || label->text() == dialog->title())
            << label->text().toStdString();
    EXPECT_EQ(buttonRow(dialog, {QStringLiteral("Update"), QStringLiteral("Cancel")}),
              (QStringList{QStringLiteral("Cancel"), QStringLiteral("Update")}));
    expectStaysOpen(dialog, QStringLiteral("Update"));
    UiHarness::type(dialog->field(), QStringLiteral(" Shop App"));
    QString appended = confirmAndFinish(dialog, QStringLiteral("Update"));
    EXPECT_TRUE(appended.startsWith(running(QStringLiteral("Change App Name"))));
    // The two spaces before "Shop" are intended: one belongs to the message, the other is the
    // leading space that was typed.
    EXPECT_TRUE(
        appended.endsWith(QStringLiteral("\nApp name changed successfully to  Shop App\n")));
    QList<FakeSdkCall> calls = sdk.calls();
    // Has to be fatal, because the next check reads the entry at index 2.
    ASSERT_EQ(calls.size(), 3);
    // The name travels in a single argument, so its spaces need no quoting: " Shop App" arrives as
    // "all= Shop App".
    EXPECT_EQ(calls[2].arguments,
              (QStringList{QStringLiteral("run"), QStringLiteral("rename_app:main"),
                           QStringLiteral("all= Shop App")}));

    // "Change Package Name": spaces alone are empty; the name is trimmed.
    sdk.clearLog();
    dialog = qobject_cast<IdentityDialog *>(
        openTool(QStringLiteral("Package"), QStringLiteral("packageNameDialog")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Change Package Name"));
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("com.quelvo.app"));
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("com.example.shop_app"));
    UiHarness::type(dialog->field(), QStringLiteral("   "));
    // Passes only because the log was cleared above: the three calls of the renaming would
    // otherwise still be in it.
    expectStaysOpen(dialog, QStringLiteral("Update"));
    UiHarness::type(dialog->field(), QStringLiteral(" org.sample.my_app "));
    appended = confirmAndFinish(dialog, QStringLiteral("Update"));
    EXPECT_TRUE(appended.startsWith(running(QStringLiteral("Change Package"))));
    EXPECT_TRUE(appended.endsWith(
        QStringLiteral("\nPackage name changed successfully to org.sample.my_app\n")));
    // The identity is edited in the project's files: no tool package runs.
    EXPECT_TRUE(sdk.commandLines().isEmpty());
    EXPECT_TRUE(readUtf8File(project.file(QStringLiteral("android/app/build.gradle")))
                    .contains(QStringLiteral("applicationId \"org.sample.my_app\"")));
}

// A typo in a tool's dialog is shown in the dialog, which stays open for the correction: nothing
// runs, nothing reaches the model.
TEST_F(WorkspaceToolDialogsTest, ATypoStaysInItsDialogWithTheReason)
{
    // One wrong input for one dialog. The reason is compared in full, so it has to repeat the text
    // just as the dialog shows it.
    struct Case
    {
        const char *button;
        const char *dialog;
        // Caption (empty for the one field) and text, field by field.
        std::vector<std::pair<QString, QString>> fields;
        const char *confirm;
        QString reason;
    };
    // Where a dialog has two fields, only one value is wrong: build number "2" and alias "upload"
    // are fine, so the reason shown can only come from "1.x" or from the five characters of
    // "12345".
    const Case cases[] = {
        {"Update Version",
         "versionDialog",
         {{QStringLiteral("Version (e.g., 1.0.0)"), QStringLiteral("1.x")},
          {QStringLiteral("Build Number"), QStringLiteral("2")}},
         "Update",
         QStringLiteral("Invalid version format: 1.x (expected x.y.z)")},
        {"App Name",
         "appNameDialog",
         {{QString(), QStringLiteral("My=App")}},
         "Update",
         QStringLiteral("App name cannot hold \"=\": the renaming tool cannot take it")},
        {"Package",
         "packageNameDialog",
         {{QString(), QStringLiteral("Not An Id")}},
         "Update",
         QStringLiteral("Invalid package name format: Not An Id")},
        {"Android Signing",
         "keystoreDialog",
         {{QStringLiteral("Alias"), QStringLiteral("upload")},
          {QStringLiteral("Password"), QStringLiteral("12345")}},
         "Generate",
         QStringLiteral("Password must be at least 6 characters long")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dialog);
        ScreenDialog *dialog = openTool(QString::fromUtf8(c.button), QString::fromUtf8(c.dialog));
        ASSERT_NE(dialog, nullptr);
        for (const auto &[caption, text] : c.fields) {
            // With an empty caption the first line edit in the dialog is taken, which is
            // unambiguous only for a dialog with a single field.
            QLineEdit *field = caption.isEmpty() ? dialog->findChild<QLineEdit *>()
                                                 : UiHarness::field(dialog, caption);
            ASSERT_NE(field, nullptr);
            // The typed text has to replace what is there: the version field opens with "1.0.0",
            // yet the reason expected below quotes just "1.x".
            UiHarness::type(field, text);
        }
        expectStaysOpen(dialog, QString::fromUtf8(c.confirm));
        auto *problem = dialog->findChild<QLabel *>(QStringLiteral("dialogProblem"));
        ASSERT_NE(problem, nullptr);
        EXPECT_EQ(problem->text(), c.reason);
        // A widget counts as visible only if its parents are shown too, so this also fails when
        // the text is set on a label that stays hidden.
        EXPECT_TRUE(problem->isVisible());
        // Each case leaves by "Cancel", so that the next one starts with no dialog open.
        UiHarness::click(dialog->button(QStringLiteral("Cancel")));
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    }
    EXPECT_TRUE(model.prompts().isEmpty());
}

TEST_F(WorkspaceToolDialogsTest, KeystoreRefusesAPasswordKeytoolCannotStore)
{
    auto *dialog = qobject_cast<KeystoreDialog *>(
        openTool(QStringLiteral("Android Signing"), QStringLiteral("keystoreDialog")));
    ASSERT_NE(dialog, nullptr);
    // Typed through the input method: key clicks carry ASCII only.
    dialog->aliasField()->setText(QStringLiteral("upload"));
    // Ten characters, so the length rule is met and only the "ä" can be the cause of the refusal.
    dialog->passwordField()->setText(QStringLiteral("pässword12"));
    expectStaysOpen(dialog, QStringLiteral("Generate"));
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("dialogProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(problem->text(),
              QStringLiteral("Password must use only printable ASCII characters (letters, digits, "
                             "spaces and punctuation): keytool refuses any other"));
}

TEST_F(WorkspaceToolDialogsTest, KeystoreAsksBeforeReplacingTheProjectsOwnSigning)
{
    const QString script = project.file(QStringLiteral("android/app/build.gradle"));
    QString text = readUtf8File(script);
    // Gives the project a release signing of its own: first the config block inside android, then
    // the build type switched from debug to it.
    text.replace(QStringLiteral("android {\n"),
                 QStringLiteral("android {\n    signingConfigs {\n        release {\n"
                                "            storeFile file('their.jks')\n        }\n    }\n"));
    text.replace(QStringLiteral("signingConfig signingConfigs.debug"),
                 QStringLiteral("signingConfig signingConfigs.release"));
    // Written before the dialog is opened, so that the dialog meets the changed script.
    writeUtf8FileAtomically(script, text);

    auto *dialog = qobject_cast<KeystoreDialog *>(
        openTool(QStringLiteral("Android Signing"), QStringLiteral("keystoreDialog")));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->replaceBox(), nullptr);
    EXPECT_EQ(dialog->replaceBox()->text(), QStringLiteral("Replace the existing signing"));
    EXPECT_FALSE(dialog->replaceBox()->isChecked());
    const auto labels = dialog->findChildren<QLabel *>();
    // Matches only the beginning of the explanation, so the sentence may go on after the path.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel *label) {
        return label->text().startsWith(
            QStringLiteral("This project already signs its release builds with the signing "
                           "config 'release' from android/app/build.gradle"));
    }));
    UiHarness::type(dialog->aliasField(), QStringLiteral("upload"));
    UiHarness::type(dialog->passwordField(), QStringLiteral("secret12"));
    // Alias and password are both valid here, so the unticked box is all that stands in the way.
    expectStaysOpen(dialog, QStringLiteral("Generate"));
    auto *problem = dialog->findChild<QLabel *>(QStringLiteral("dialogProblem"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(
        problem->text(),
        QStringLiteral("Tick \"Replace the existing signing\" to sign with a new upload key"));
    // The refused click must leave the script exactly as it was written above.
    EXPECT_EQ(readUtf8File(script), text);

    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
    // Ticked in the same dialog: the alias and password typed before the refusal are still there
    // and are used now.
    dialog->replaceBox()->setChecked(true);
    const QString appended = confirmAndFinish(dialog, QStringLiteral("Generate"));
    EXPECT_TRUE(
        appended.contains(QStringLiteral("✓ build.gradle updated with signing configuration")))
        << appended.toStdString();
    const QString patched = readUtf8File(script);
    // Replacing means pointing the release build at a new config named "upload"; the project's own
    // block with its key store stays in the script.
    EXPECT_TRUE(patched.contains(QStringLiteral("storeFile file('their.jks')")));
    EXPECT_TRUE(patched.contains(QStringLiteral("signingConfig signingConfigs.upload")));
}

// The package field starts from the id in use, read where the package tool reads it, and again
// after a change; without one it is empty under its hint.
TEST_F(WorkspaceToolDialogsTest, PackageNameStartsFromTheIdInUse)
{
    auto *dialog = qobject_cast<IdentityDialog *>(
        openTool(QStringLiteral("Package"), QStringLiteral("packageNameDialog")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("com.example.shop_app"));
    UiHarness::type(dialog->field(), QStringLiteral("org.sample.shop"));
    const QString appended = confirmAndFinish(dialog, QStringLiteral("Update"));
    // The label comes from the tool table instead of a literal, so a renamed tool does not break
    // this check as long as the header follows the table.
    EXPECT_TRUE(appended.startsWith(running(ProjectTools::of(PackageNameValues{}).label)))
        << appended.toStdString();

    dialog = qobject_cast<IdentityDialog *>(
        openTool(QStringLiteral("Package"), QStringLiteral("packageNameDialog")));
    ASSERT_NE(dialog, nullptr);
    // The second opening has to read the project again; a value kept from the first would still be
    // the old id.
    EXPECT_EQ(dialog->field()->text(), QStringLiteral("org.sample.shop"));
    UiHarness::click(dialog->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);

    // Asserted, because with the file still in place the empty field expected below would be
    // tested against the wrong state. Unlike the version tool, this one still opens its dialog
    // when there is nothing to read.
    ASSERT_TRUE(QFile::remove(project.file(QStringLiteral("android/app/build.gradle"))));
    dialog = qobject_cast<IdentityDialog *>(
        openTool(QStringLiteral("Package"), QStringLiteral("packageNameDialog")));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->field()->text().isEmpty());
    EXPECT_EQ(dialog->field()->placeholderText(), QStringLiteral("com.quelvo.app"));
}

// Every toolbar button is a named tool, whatever its label shows: a compact bar shows none.
TEST_F(WorkspaceToolDialogsTest, ToolbarButtonsAreNamedNotRead)
{
    using Tool = WorkspaceToolbar::Tool;
    // Pairs each tool with the label it can be looked up by and the object name of the dialog it
    // opens.
    const struct
    {
        Tool tool;
        const char *label;
        const char *dialog;
    } tools[] = {
        {Tool::Run, "Run", "selectPlatformDialog"},
        {Tool::Build, "Build", "buildTargetDialog"},
        {Tool::Assets, "Assets", "assetsDialog"},
        {Tool::Permissions, "Permissions", "permissionsDialog"},
        {Tool::Package, "Package", "packageNameDialog"},
        {Tool::AppName, "App Name", "appNameDialog"},
        {Tool::AndroidSigning, "Android Signing", "keystoreDialog"},
        {Tool::UpdateVersion, "Update Version", "versionDialog"},
        {Tool::AppIcon, "App Icon", "appIconDialog"},
        {Tool::SplashScreen, "Splash Screen", "splashDialog"},
    };
    for (const auto &entry : tools) {
        SCOPED_TRACE(entry.label);
        QPushButton *button = screen->toolbar()->toolButton(entry.tool);
        ASSERT_NE(button, nullptr);
        // Both lookups must give the same button. This is compared before the text is blanked
        // below.
        EXPECT_EQ(button, screen->toolbar()->toolButton(QString::fromUtf8(entry.label)));
        // The label is only what it shows.
        button->setText(QString());
        // Text and tooltip are both changed now, so a toolbar that identified the button by either
        // would report the wrong tool or none.
        button->setToolTip(QStringLiteral("renamed"));
        // A new spy for each button, so the count of one refers to this click alone.
        QSignalSpy clicked(screen->toolbar(), &WorkspaceToolbar::toolClicked);
        UiHarness::click(button);
        ASSERT_EQ(clicked.size(), 1);
        // The first argument of the first emission; the spy keeps arguments as QVariant, hence the
        // conversion back to Tool.
        EXPECT_EQ(clicked.first().first().value<Tool>(), entry.tool);
        UI_EXPECT_EVENTUALLY(ui.dialogName() == QString::fromUtf8(entry.dialog));
        // The expectation above does not end the test, so the dialog may be null here. It is
        // closed with reject() and not by a button, so the loop need not know what buttons each
        // dialog has.
        if (ScreenDialog *dialog = ui.dialog())
            dialog->reject();
        UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    }
}
