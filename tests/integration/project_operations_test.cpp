// The workspace's project operations on a starter project made by the stand-in SDK.
#include "ai/code_applier.h"
#include "core/errors.h"
#include "core/files.h"
#include "projects/project_store.h"
#include "support/event_loop_watch.h"
#include "support/fake_sdk.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "toolchain/project_folder.h"
#include "toolchain/toolchain_service.h"
#include "tools/android_permissions.h"
#include "tools/app_branding.h"
#include "tools/app_identity.h"
#include "tools/app_version.h"
#include "tools/asset_uploader.h"
#include "tools/generator_config.h"
#include "tools/release_signing.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

#include <sys/stat.h>

namespace {

// Tells whether a file was replaced. An atomic write puts a new file in the place of the old one,
// so the same number before and after an operation means that it did not write. A failed stat
// gives 0, so two missing files would compare as equal; the tests therefore also compare the
// content.
ino_t inodeOf(const QString &path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    writeFileAtomically(path, bytes);
}

// The project's tools, on a starter of the base fixture.
template <typename Starter> class WithTools : public Starter
{
protected:
    // Must stay the first member: members are initialised in the order they are declared, and each
    // tool below is made from it. The check throws on a folder that is no project, so the base
    // fixture must have made the starter in its constructor and not in SetUp. The "this->" is
    // needed because the base class is a template parameter.
    const ProjectFolder checked = ProjectFolder::check(this->folder);
    ToolchainService service{checked};
    AppVersion appVersion{checked};
    AppIdentity identity{checked};
    AppBranding branding{checked};
    AndroidPermissions permissions{checked};
    AssetUploader uploader{checked};
    ReleaseSigning signing{checked};
    QTemporaryDir scratch;
};

// What does not depend on the build scripts, on the Groovy starter.
using ProjectOperations = WithTools<StarterProjectTest>;

// The tools, on the Groovy and the Kotlin-DSL starter alike.
class ProjectTools : public WithTools<EachStarterTest>
{
};

// Each TEST_P of this suite runs twice, once for each kind of build script, with starterName
// giving the names of the runs.
INSTANTIATE_TEST_SUITE_P(Starters, ProjectTools,
                         ::testing::Values(FlutterStarter::Groovy, FlutterStarter::Kotlin),
                         starterName);

// The desktop device depends on the system the test is built for, so the expected names are chosen
// at compile time. Each device is run once with success and once with a failing command, and an
// unknown device must be refused before anything starts.
TEST_F(ProjectOperations, RunOnEachDevice)
{
#if defined(Q_OS_WIN)
    const QString desktop = QStringLiteral("windows"), label = QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    const QString desktop = QStringLiteral("macos"), label = QStringLiteral("macOS");
#else
    const QString desktop = QStringLiteral("linux"), label = QStringLiteral("Linux");
#endif
    QList<QPair<QString, QString>> devices{{desktop, label}, {"chrome", "Chrome"}};
#if defined(Q_OS_WIN)
    // Second place matters: the message for an unknown device lists the devices in this order,
    // "windows, edge, chrome".
    devices.insert(1, {"edge", "Edge"});
#endif
    for (const auto &[device, deviceLabel] : devices) {
        SCOPED_TRACE(device.toStdString());
        const QString result = await(service.runApp(device));
        EXPECT_TRUE(result.startsWith(QStringLiteral("Command: flutter run -d ") + device +
                                      QStringLiteral("\nStdout:\nLaunching")));
        EXPECT_TRUE(
            result.endsWith(QStringLiteral("Application finished.\nApp running on ") + deviceLabel))
            << result.toStdString();
        // Compared as folders and not as strings, so that two spellings of the same path do not
        // count as different.
        EXPECT_EQ(QDir(sdk.calls().last().workingDirectory), QDir(folder));

        // The failure stays set until stopFailing, which therefore has to run before the next
        // device starts with its successful run.
        sdk.failOn(QStringLiteral("flutter run"), 1,
                   QStringLiteral("Error: build failed\nline 2\n"));
        // The failure names the device by its label, then gives the command with its id, the exit
        // code and the error output as it came. The output's own line end and the one added after
        // it make the empty line at the end.
        EXPECT_EQ(failureMessageOf(service.runApp(device)),
                  QStringLiteral("Failed to run app on ") + deviceLabel +
                      QStringLiteral(":\nCommand: flutter run -d ") + device +
                      QStringLiteral("\nExit code: 1\nStderr: Error: build failed\nline 2\n\n"));
        sdk.stopFailing();
    }
    // Empties the log of the runs above, so that the check at the end speaks of the refused device
    // alone.
    sdk.clearLog();
    QStringList known;
    for (const auto &each : devices)
        known << each.first;
    EXPECT_EQ(failureMessageOf(service.runApp(QStringLiteral("ios"))),
              QStringLiteral("Unknown device: ios (this computer has ") +
                  known.join(QStringLiteral(", ")) + u')');
    EXPECT_TRUE(sdk.calls().isEmpty());
}

// Covers the targets with their output paths, then a target that is not known and a build that
// fails. The unknown one must be refused without a command.
TEST_P(ProjectTools, BuildEachTarget)
{
    struct Case
    {
        QString target;
        QString artefact;
    };
    // The target may be written in any case. "APK" runs "flutter build apk --release", while the
    // closing message repeats it as given: "built successfully for APK".
    const Case cases[] = {
        {"apk", "build/app/outputs/apk/release/app-release.apk"},
        {"APK", "build/app/outputs/apk/release/app-release.apk"},
        {"Web", "build/web"},
        {"appbundle", "build/app/outputs/bundle/release/app-release.aab"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        const QString result = await(service.build(c.target));
        EXPECT_TRUE(result.startsWith(QStringLiteral("Command: flutter build ") +
                                      c.target.toLower() +
                                      QStringLiteral(" --release\nStdout:\n")));
        EXPECT_TRUE(result.endsWith(QStringLiteral("\nApp built successfully for ") + c.target +
                                    QStringLiteral(" at ") + native(c.artefact)))
            << result.toStdString();
        // The path in the message must lead to something that is there, a file for the Android
        // targets and a folder for the web.
        EXPECT_TRUE(QFileInfo::exists(file(c.artefact)));
    }

    sdk.clearLog();
    EXPECT_EQ(failureMessageOf(service.build(QStringLiteral("ipa"))),
              QStringLiteral("Invalid build target: ipa"));
    EXPECT_TRUE(sdk.calls().isEmpty());

    // A part of the command line is enough to choose what fails; here it matches the whole
    // "flutter build apk --release".
    sdk.failOn(QStringLiteral("build"), 2, QStringLiteral("Gradle task assembleRelease failed\n"));
    EXPECT_EQ(failureMessageOf(service.build(QStringLiteral("apk"))),
              QStringLiteral("Build failed:\nCommand: flutter build apk --release\nExit code: "
                             "2\nStderr: Gradle task assembleRelease failed\n\n"));
}

// The workspace and the CLI make a tool only from a folder that passed the check, so no tool
// starts a command or creates a file on a folder that is no project.
TEST_F(ProjectOperations, ProjectChecksComeFirstAndStartNothing)
{
    // No folder given, a folder that does not exist and a folder without pubspec.yaml each have
    // their own message. The messages are reached through ProjectFolder::check and through
    // ProjectStore::projectFolder, which must agree.
    EXPECT_EQ(failureMessageOfCall([] { return ProjectFolder::check(std::nullopt); }),
              QStringLiteral("No project selected"));
    const QString elsewhere = ProjectStore::projectPath(QStringLiteral("does_not_exist"));
    EXPECT_EQ(failureMessageOfCall(
                  [] { return ProjectStore::projectFolder(QStringLiteral("does_not_exist")); }),
              QStringLiteral("Project directory does not exist: ") + elsewhere);
    // Asking for a project that is not there must not create its folder.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
    QFile::remove(file("pubspec.yaml"));
    const QString noPubspec = QStringLiteral("Not a valid Flutter project: pubspec.yaml not found");
    EXPECT_EQ(failureMessageOfCall([&] { return ProjectStore::projectFolder(name); }), noPubspec);
    EXPECT_EQ(failureMessageOfCall([&] { return ProjectFolder::check(folder); }), noPubspec);
    EXPECT_TRUE(sdk.calls().isEmpty());
}

// A screen closed mid-operation destroys its tool; the operation's task runs on and must not
// read the tool after a suspension (ASan reports the use after free in the asan preset).
TEST_P(ProjectTools, OperationsOutliveTheirTool)
{
    writeBytes(scratch.filePath("logo.png"), "png");
    const QString logo = scratch.filePath("logo.png");
    struct Case
    {
        // Names the case in the trace and in the wait below.
        const char *label;
        // Starts the operation on a tool of its own, which is gone when this returns.
        std::function<QCoro::Task<QString>(const ProjectFolder &)> start;
        QString ending;
    };
    // Each function makes its tool as a temporary, which is destroyed at the end of the return
    // statement, while the task it returned is still suspended. The operation must have copied
    // what it needs before its first suspension.
    QList<Case> cases{
        {"build",
         [](const ProjectFolder &f) { return ToolchainService(f).build(QStringLiteral("web")); },
         QStringLiteral("\nApp built successfully for web at ") + native("build/web")},
        {"run",
         [](const ProjectFolder &f) {
             return ToolchainService(f).runApp(QStringLiteral("chrome"));
         },
         QStringLiteral("App running on Chrome")},
        {"app name",
         [](const ProjectFolder &f) {
             return AppIdentity(f).renameApp(QStringLiteral("Closed Early"));
         },
         QStringLiteral("\nApp name changed successfully to Closed Early")},
        {"icon", [&](const ProjectFolder &f) { return AppBranding(f).changeAppIcon(logo); },
         QStringLiteral("App icon changed successfully")},
        {"splash",
         [&](const ProjectFolder &f) {
             return AppBranding(f).createSplashScreen(logo, QStringLiteral("#2196f3"));
         },
         QStringLiteral("Splash screen created successfully")},
    };
    // Signing calls the real keytool, so the case is left out on a computer without it.
    if (!QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty()) {
        cases.append({"signing",
                      [](const ProjectFolder &f) {
                          return ReleaseSigning(f).generateKeystore(QStringLiteral("key"),
                                                                    QStringLiteral("password"));
                      },
                      QStringLiteral("flutter build apk --release")});
    }
    // Without a delay the commands could be over before the tool is gone, and the test would show
    // nothing.
    sdk.setDelay(0.2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The ProjectFolder is a temporary as well and ends with this statement, so the task may
        // not keep a reference to it either.
        QCoro::Task<QString> running = c.start(ProjectFolder::check(folder));
        // A task that is already finished would not have been suspended when its tool was
        // destroyed, so the case would prove nothing.
        ASSERT_FALSE(running.isReady()) << "no child process was running";
        // The task is moved into the wait, as a QCoro task cannot be copied.
        const QString result = await(std::move(running), QString::fromUtf8(c.label));
        EXPECT_TRUE(result.endsWith(c.ending)) << result.toStdString();
    }
}

// Goes from reading over updating to refusing. The whole file is compared after each step, so a
// change outside the version line would show as well.
TEST_P(ProjectTools, VersionReadAndUpdated)
{
    const QByteArray before = fileBytes(file("pubspec.yaml"));
    EXPECT_EQ(await(appVersion.currentVersion()), QStringLiteral("1.0.0+1"));
    EXPECT_EQ(await(appVersion.updateVersion(QStringLiteral("2.1.0"), QStringLiteral("7"))),
              QStringLiteral("Version updated successfully to 2.1.0+7"));
    QByteArray expected = before;
    // The line ends on both sides bind the pattern to a whole line of its own, so that no other
    // text with the same number is replaced in the expected file.
    expected.replace("\nversion: 1.0.0+1\n", "\nversion: 2.1.0+7\n");
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), expected);
    EXPECT_EQ(await(appVersion.currentVersion()), QStringLiteral("2.1.0+7"));
    const auto inode = inodeOf(file("pubspec.yaml"));
    // The same version again: the update succeeds without writing, which the unchanged inode
    // shows.
    await(appVersion.updateVersion(QStringLiteral("2.1.0"), QStringLiteral("7")));
    EXPECT_EQ(inodeOf(file("pubspec.yaml")), inode);

    struct Case
    {
        QString version, build, message;
    };
    // The third case has both parts wrong and expects the message about the version, so the
    // version is checked before the build number.
    const Case refused[] = {
        {"1.2", "3", "Invalid version format: 1.2 (expected x.y.z)"},
        {"1.2.0", "1a", "Invalid build number: 1a (expected integer)"},
        {"1.2", "1a", "Invalid version format: 1.2 (expected x.y.z)"},
    };
    for (const Case &c : refused)
        EXPECT_EQ(failureMessageOf(appVersion.updateVersion(c.version, c.build)), c.message);
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), expected);

    // A version without a build number counts as none; updating it reports the failure and writes
    // nothing.
    writeBytes(file("pubspec.yaml"), "name: a\nversion: 1.0.0\n");
    EXPECT_EQ(failureMessageOf(appVersion.currentVersion()),
              QStringLiteral(
                  "Failed to get current version: Exception: Version not found in pubspec.yaml"));
    EXPECT_EQ(
        failureMessageOf(appVersion.updateVersion(QStringLiteral("1.0.1"), QStringLiteral("2"))),
        QStringLiteral("Failed to update version: Exception: Version not found in pubspec.yaml"));
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), QByteArray("name: a\nversion: 1.0.0\n"));

    // The version line is complete, but the byte 0xFF cannot occur in UTF-8. The read must fail as
    // a whole and not pass over the byte, as a later write would then lose it.
    writeBytes(file("pubspec.yaml"), "version: 1.0.0+1\n\xff\n");
    EXPECT_TRUE(
        failureMessageOf(appVersion.currentVersion())
            .startsWith(QStringLiteral("Failed to get current version: FileSystemException: ")));
}

// The name is chosen to break a command line put together as text. It must reach the tool as one
// argument and the manifest as escaped XML.
TEST_P(ProjectTools, AppNameReachesTheToolWhole)
{
    // Holds blanks at the start, both kinds of quotes, shell and Windows variable signs and a
    // backslash at the end. None of them may be trimmed, expanded or doubled on the way.
    const QString appName = QStringLiteral("  My \"App\" & 'co' | $(rm -rf x) ; `id` %PATH% \\");
    const QString result = await(identity.renameApp(appName));
    EXPECT_TRUE(
        result.startsWith(QStringLiteral("Command: flutter pub add dev:rename_app\nStdout:\n")));
    EXPECT_TRUE(result.contains(QStringLiteral("\nCommand: flutter pub get\n")));
    EXPECT_TRUE(result.endsWith(QStringLiteral("\nApp name changed successfully to ") + appName));
    const QList<FakeSdkCall> calls = sdk.calls();
    // Stops the test if the count is wrong, since the next lines read the calls by index.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].arguments, (QStringList{"pub", "add", "dev:rename_app"}));
    EXPECT_EQ(calls[1].arguments, (QStringList{"pub", "get"}));
    EXPECT_EQ(calls[2].tool, QStringLiteral("dart"));
    // The name follows "all=" in the same argument. The starting blanks are still there, so
    // nothing split or trimmed it.
    EXPECT_EQ(calls[2].arguments, (QStringList{"run", "rename_app:main", "all=" + appName}));
    // In the manifest the name is an attribute value, so & and the double quotes appear as
    // entities.
    EXPECT_TRUE(QString::fromUtf8(fileBytes(file("android/app/src/main/AndroidManifest.xml")))
                    .contains(QStringLiteral("android:label=\"") + appName.toHtmlEscaped() + u'"'));
    EXPECT_EQ(failureMessageOf(identity.renameApp(QString())),
              QStringLiteral("App name cannot be empty"));

    sdk.clearLog();
    // The package is listed now, so only pub get runs before the tool.
    sdk.failOn(QStringLiteral("pub get"), 65, QStringLiteral("Because nothing depends on it...\n"));
    EXPECT_EQ(failureMessageOf(identity.renameApp(QStringLiteral("x"))),
              QStringLiteral("Failed to change app name:\nCommand: flutter pub get\nExit code: 65\n"
                             "Stderr: Because nothing depends on it...\n\n"));
    // The failed pub get is the one call: rename_app was not started after it.
    EXPECT_EQ(sdk.calls().size(), 1);
}

// Changes the applicationId in the build script and nothing else. The namespace line and the
// source folders are noted before the change and compared after it.
TEST_P(ProjectTools, PackageName)
{
    // A capital letter at the start, a name of one part, and a valid name with a shell command
    // behind it: the whole text has to match, not just its beginning.
    for (const char *bad : {"Org.sample.app", "org", "org.app;touch x"}) {
        EXPECT_EQ(failureMessageOf(identity.changePackageName(QString::fromUtf8(bad))),
                  QStringLiteral("Invalid package name format: ") + QString::fromUtf8(bad));
    }
    const QString before = QString::fromUtf8(fileBytes(file(buildScript())));
    const qsizetype namespaceAt = before.indexOf(QStringLiteral("namespace"));
    ASSERT_GE(namespaceAt, 0);
    // Cuts out the text from "namespace" to the end of its line, so the later check covers the
    // value and not just the word.
    const QString namespaceLine =
        before.mid(namespaceAt, before.indexOf(u'\n', namespaceAt) - namespaceAt);
    // The folders below main, where the code lies. A tool that moves code to match a new package
    // would change this list.
    const auto activity = QDir(file("android/app/src/main"))
                              .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot);

    const QString result = await(identity.changePackageName(QStringLiteral("org.sample.my_app")));
    EXPECT_TRUE(result.endsWith(
        QStringLiteral("\nPackage name changed successfully to org.sample.my_app")));
    // The result names the script that was edited and the setting, so the user can see where the
    // change went.
    EXPECT_TRUE(
        result.contains(QStringLiteral("- ") + buildScript() + QStringLiteral(": applicationId ")))
        << result.toStdString();
    // The store identity is edited in place: no tool package, the namespace and code stay.
    EXPECT_TRUE(sdk.calls().isEmpty());
    const QString script = QString::fromUtf8(fileBytes(file(buildScript())));
    EXPECT_TRUE(script.contains(gradleSetting("applicationId", "org.sample.my_app")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(namespaceLine)) << script.toStdString();
    EXPECT_EQ(QDir(file("android/app/src/main"))
                  .entryList({QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot),
              activity);

    // An id the script computes is not one to rewrite: refused, nothing changed.
    QString computed = script;
    // Turns the written-out id into a variable: the setting is built with the value "x", and the
    // quoted "x" is then replaced by the bare word appId. This way it keeps the form that the
    // starter's kind of script uses.
    computed.replace(gradleSetting("applicationId", "org.sample.my_app"),
                     gradleSetting("applicationId", "x")
                         .replace(QStringLiteral("\"x\""), QStringLiteral("appId")));
    writeUtf8FileAtomically(file(buildScript()), computed);
    EXPECT_EQ(failureMessageOf(identity.changePackageName(QStringLiteral("org.sample.other"))),
              QStringLiteral("The applicationId in ") + QFileInfo(buildScript()).fileName() +
                  QStringLiteral(" is computed (appId), not written out: change it there"));
    // Refused before writing: the script still reads as it did, with the computed id.
    EXPECT_EQ(QString::fromUtf8(fileBytes(file(buildScript()))), computed);
}

// Follows one manifest through its changes and keeps the expected bytes beside it, adding to them
// what each successful call should add. A refused or repeated call leaves the expected bytes as
// they are.
TEST_P(ProjectTools, Permissions)
{
    const QString manifest = permissions.manifestPath();
    const QByteArray starter = fileBytes(manifest);
    const QByteArray opening =
        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\">";
    // The expected file is made by inserting at the length of this line. If the manifest began
    // otherwise, the insertion would land in the wrong place, so the test stops here.
    ASSERT_TRUE(starter.startsWith(opening));

    EXPECT_EQ(await(permissions.addSelectedPermissions(
                  {"android.permission.INTERNET", "android.permission.CAMERA"})),
              QStringLiteral("Permissions added successfully to AndroidManifest.xml"));
    // In the order given, indented as the manifest's own elements.
    QByteArray expected = starter;
    expected.insert(opening.size(),
                    "\n    <uses-permission android:name=\"android.permission.INTERNET\" />"
                    "\n    <uses-permission android:name=\"android.permission.CAMERA\" />");
    EXPECT_EQ(fileBytes(manifest).toStdString(), expected.toStdString());

    // Twice with the same ticks: the file stays byte for byte and is not rewritten (an atomic
    // replacement would bring a new inode).
    const auto written = inodeOf(manifest);
    EXPECT_EQ(await(permissions.addSelectedPermissions(
                  {"android.permission.INTERNET", "android.permission.CAMERA"})),
              QStringLiteral("Permissions added successfully to AndroidManifest.xml"));
    // A single permission that is there already is no failure, but it has a message of its own.
    // The ticked ones above report success either way.
    EXPECT_EQ(await(permissions.addManualPermission("android.permission.CAMERA")),
              QStringLiteral("Permission already exists in AndroidManifest.xml"));
    EXPECT_EQ(inodeOf(manifest), written);
    EXPECT_EQ(fileBytes(manifest).toStdString(), expected.toStdString());

    // A vendor's permission goes after the others; what is no permission name is refused.
    EXPECT_EQ(await(permissions.addManualPermission("com.example.permission.SYNC")),
              QStringLiteral("Manual permission added successfully to AndroidManifest.xml"));
    // The search gives the start of "CAMERA", and the ten characters of CAMERA" /> lead to the end
    // of that element.
    expected.insert(expected.indexOf("CAMERA\" />") + 10,
                    "\n    <uses-permission android:name=\"com.example.permission.SYNC\" />");
    EXPECT_EQ(fileBytes(manifest).toStdString(), expected.toStdString());
    // One word without a dot, nothing at all, characters that would break the XML, and an Android
    // permission with a lower-case ending. The last looks like a name but must be refused too.
    for (const char *wrong :
         {"camera", "", "com.example.permission.\"X\"&<y>", "android.permission.camera"}) {
        SCOPED_TRACE(wrong);
        try {
            await(permissions.addManualPermission(QString::fromUtf8(wrong)));
            ADD_FAILURE() << "accepted";
        } catch (const Failure &failure) {
            // The kind marks the failure as a mistake in what the user entered, unlike the
            // unreadable manifest below, which is the program's own.
            EXPECT_EQ(failure.kind(), FailureKind::Input);
        }
    }
    EXPECT_EQ(fileBytes(manifest).toStdString(), expected.toStdString());

    // A manifest that cannot be read: both fail as the program's own failure with the reason
    // and leave the file alone.
    writeBytes(manifest, "<application/> android.permission.CAMERA\n");
    // The empty application element is a complete document, so the parser stops at the text after
    // it. That gives the line and the reason in the message.
    const QString noManifest =
        QStringLiteral("Exception: Failed to add permission: AndroidManifest.xml is not valid XML "
                       "(line 1: Extra content at end of document.)");
    EXPECT_EQ(failureOf(permissions.addManualPermission("android.permission.NFC")), noManifest);
    EXPECT_EQ(failureOf(permissions.addSelectedPermissions({"android.permission.NFC"})),
              noManifest);
    // The text of the broken file contains this very permission. A plain search would answer that
    // it already exists; expecting the parse failure shows that the file is parsed first.
    EXPECT_EQ(failureOf(permissions.addManualPermission("android.permission.CAMERA")), noManifest);
    EXPECT_EQ(fileBytes(manifest), QByteArray("<application/> android.permission.CAMERA\n"));

    QFile::remove(manifest);
    // A missing manifest has a short message of its own, without the "Exception:" in front, and
    // both ways of adding share it.
    EXPECT_EQ(failureMessageOf(permissions.addManualPermission("android.permission.NFC")),
              QStringLiteral("AndroidManifest.xml not found"));
    EXPECT_EQ(failureMessageOf(permissions.addSelectedPermissions({"android.permission.NFC"})),
              QStringLiteral("AndroidManifest.xml not found"));
}

// Covers files of the same name, the entry in pubspec.yaml, a second upload and a failure in the
// middle of a list.
TEST_P(ProjectTools, Assets)
{
    QDir().mkpath(scratch.filePath("a"));
    QDir().mkpath(scratch.filePath("b"));
    writeBytes(scratch.filePath("a/logo.png"), "first");
    writeBytes(scratch.filePath("b/logo.png"), "second");
    writeBytes(scratch.filePath("a/clip.mp4"), QByteArray(3 << 20, 'v'));
    const QByteArray starter = fileBytes(file("pubspec.yaml"));

    // Two of the files are called logo.png. They are copied in the order given and the later one
    // replaces the earlier, so assets/logo.png ends up with "second".
    EXPECT_EQ(
        await(uploader.uploadAssets({scratch.filePath("a/logo.png"), scratch.filePath("a/clip.mp4"),
                                     scratch.filePath("b/logo.png")})),
        QStringLiteral("Assets uploaded successfully to assets folder"));
    EXPECT_EQ(fileBytes(file("assets/logo.png")), QByteArray("second"));
    EXPECT_EQ(fileBytes(file("assets/clip.mp4")), QByteArray(3 << 20, 'v'));
    QByteArray expected = starter;
    // The section starts at the left edge, which the line end before "flutter:" makes sure of. The
    // indented dependency of the same name does not match.
    expected.replace("\nflutter:\n\n", "\nflutter:\n  assets:\n    - assets/\n\n");
    // If the pattern were not found, the expected text would equal the starter and the comparison
    // below would test for no change at all.
    ASSERT_NE(expected, starter);
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), expected);
    // The dependency entry "  flutter:" is still as it was.
    EXPECT_TRUE(expected.contains("dependencies:\n  flutter:\n    sdk: flutter\n\n\n"));

    const auto inode = inodeOf(file("pubspec.yaml"));
    // The image is copied again and replaces the one there, but assets/ is listed by now, so
    // pubspec.yaml must not be written.
    await(uploader.uploadAssets({scratch.filePath("a/logo.png")}));
    EXPECT_EQ(fileBytes(file("assets/logo.png")), QByteArray("first"));
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), expected);
    EXPECT_EQ(inodeOf(file("pubspec.yaml")), inode);

    // A missing file fails with the file system's error; the one copied before it stays.
    QFile::remove(file("assets/clip.mp4"));
    // Removing clip.mp4 first makes the check at the end meaningful: the file can be there again
    // only through this upload, which copied it before it came to the missing one.
    try {
        await(uploader.uploadAssets(
            {scratch.filePath("a/clip.mp4"), scratch.filePath("missing.png")}));
        ADD_FAILURE() << "no failure";
    } catch (const FileSystemError &error) {
        EXPECT_TRUE(
            error.toString().startsWith(QStringLiteral("FileSystemException: Cannot copy file")));
    }
    EXPECT_TRUE(QFileInfo::exists(file("assets/clip.mp4")));
}

// Watches the event loop while 256 MB are copied, since a copy that blocks it would freeze the
// window.
TEST_F(ProjectOperations, ALargeAssetIsCopiedWithTheEventLoopRunning)
{
    // Sparse: reading it costs next to nothing, so the time is the copy's own.
    const QString video = scratch.filePath("film.mp4");
    {
        QFile out(video);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_TRUE(out.resize(qint64(256) << 20));
        // Four bytes at the very end. Together with the size they show that the copy reached the
        // end of the file, without comparing all of it.
        out.seek(out.size() - 4);
        out.write("tail");
    }
    // Made just before the upload and read right after it, so the gaps it measures belong to the
    // copy.
    EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(await(uploader.uploadAssets({video})),
              QStringLiteral("Assets uploaded successfully to assets folder"));
    const qint64 took = clock.elapsed();
    const qint64 gap = watch.longestGap();
    std::cout << "copying 256 MB took " << took << " ms; the event loop ran " << watch.turns()
              << " times, at most " << gap << " ms apart\n";
    // At most 50 ms between two turns of the loop, however long the whole copy takes.
    EXPECT_LE(gap, 50);
    EXPECT_EQ(QFileInfo(file("assets/film.mp4")).size(), qint64(256) << 20);
    QFile copy(file("assets/film.mp4"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    copy.seek(copy.size() - 4);
    EXPECT_EQ(copy.read(4), QByteArray("tail"));
    copy.close();
    // Frees the space of the copy at once; the source goes with the scratch folder.
    QFile::remove(file("assets/film.mp4"));
}

// Each edit runs twice from the same content, once plain and once with the mark in front. The two
// results may differ in the mark alone, so no expected text has to be written out for each case.
TEST_P(ProjectTools, EveryEditKeepsAByteOrderMark)
{
    // The three bytes of the UTF-8 byte order mark.
    const QByteArray mark = "\xEF\xBB\xBF";
    writeBytes(scratch.filePath("logo.png"), "png");
    const bool keytool = !QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty();
    GeneratedCode dependencies;
    dependencies.dependencies = QStringList{QStringLiteral("http")};
    GeneratedCode mainFile;
    mainFile.files = {
        GeneratedFile{QStringLiteral("main.dart"), QStringLiteral("void main() {}\n")}};

    // An edit with the file it changes. A fixture replaces the starter's content where the case
    // needs a special one.
    struct Case
    {
        const char *name;
        QString relative;
        QByteArray fixture; // empty: the starter project's file
        std::function<void()> edit;
    };
    const QString manifest = QStringLiteral("android/app/src/main/AndroidManifest.xml");
    const Case cases[] = {
        {"assets declared in pubspec.yaml",
         "pubspec.yaml",
         {},
         [&] { await(uploader.uploadAssets({scratch.filePath("logo.png")})); }},
        // The declaration goes into the section of the first line only if the editor never sees the
        // mark.
        {"assets declared in a section on the first line", "pubspec.yaml",
         "flutter:\n  uses-material-design: true\n",
         [&] { await(uploader.uploadAssets({scratch.filePath("logo.png")})); }},
        {"ticked permissions",
         manifest,
         {},
         [&] { await(permissions.addSelectedPermissions({"android.permission.CAMERA"})); }},
        {"manual permission",
         manifest,
         {},
         [&] { await(permissions.addManualPermission("android.permission.NFC")); }},
        {"version",
         "pubspec.yaml",
         {},
         [&] { await(appVersion.updateVersion(QStringLiteral("3.2.1"), QStringLiteral("9"))); }},
        {"icon generator block",
         "pubspec.yaml",
         {},
         [&] { await(branding.changeAppIcon(scratch.filePath("logo.png"))); }},
        {"AI dependencies",
         "pubspec.yaml",
         {},
         [&] { await(CodeApplier::applyDependencies(folder, dependencies)); }},
        {"AI file replaced",
         "lib/main.dart",
         {},
         [&] { await(CodeApplier::saveFiles(folder, mainFile)); }},
        {"release signing of the app's build script",
         buildScript(),
         {},
         [&] {
             // Without keytool the edit does nothing, and both results equal their input. The
             // comparison of the mark still holds, and the check for a change further down leaves
             // this case out.
             if (keytool)
                 await(signing.generateKeystore(QStringLiteral("key"), QStringLiteral("password")));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.relative);
        const QByteArray starter = fileBytes(path);
        const QByteArray original = c.fixture.isEmpty() ? starter : c.fixture;
        writeBytes(path, original);
        c.edit();
        const QByteArray plain = fileBytes(path);
        // Starts again from the original and not from the edited file. Otherwise the second edit
        // would find its work done and the mark would be tested on a file that nothing writes.
        writeBytes(path, mark + original);
        c.edit();
        // The same edit, with the mark in front, and only one.
        EXPECT_EQ(fileBytes(path).toStdString(), (mark + plain).toStdString());
        if (c.relative != buildScript() || keytool) {
            // An edit that did nothing would pass the comparison above, so it is shown here that
            // it changed the file.
            EXPECT_NE(plain, original);
        }
        // Several cases use the same file, and each must find the starter's content and no traces
        // of the one before.
        writeBytes(path, starter);
    }

    // What the model is shown has no mark either.
    writeBytes(file("lib/main.dart"), mark + "void main() {}\n");
    const GeneratedCode current = await(CodeApplier::currentCode(folder));
    ASSERT_FALSE(current.files.isEmpty());
    // The mark is looked for as the character U+FEFF, which its three bytes become when they are
    // decoded.
    for (const GeneratedFile &f : current.files)
        EXPECT_FALSE(f.code.contains(QChar(0xFEFF))) << f.filename.toStdString();
    EXPECT_EQ(await(CodeApplier::readMainFile(folder)), QStringLiteral("void main() {}\n"));
}

// Follows an image from the user's folder over the assets into the Android resources, then repeats
// the change and lets the generator fail.
TEST_P(ProjectTools, AppIcon)
{
    // Starts like a JPEG but is no real image. The bytes must arrive unchanged in
    // assets/Applogo.png, so the file is copied and not converted, whatever its ending says.
    const QByteArray jpeg("\xff\xd8\xff\xe0 not really a png");
    writeBytes(scratch.filePath("photo.jpg"), jpeg);
    const QByteArray starter = fileBytes(file("pubspec.yaml"));

    EXPECT_EQ(failureMessageOf(branding.changeAppIcon(scratch.filePath("none.png"))),
              QStringLiteral("Image file does not exist: ") + scratch.filePath("none.png"));
    EXPECT_EQ(await(branding.changeAppIcon(scratch.filePath("photo.jpg"))),
              QStringLiteral("App icon changed successfully"));
    EXPECT_EQ(fileBytes(file("assets/Applogo.png")), jpeg);
    // The order matters: the package has to be listed and fetched before its generator can run.
    EXPECT_EQ(sdk.commandLines(),
              (QStringList{"flutter pub add dev:icons_launcher", "flutter pub get",
                           "dart run icons_launcher:create"}));
    // pub add put the tool into the dev_dependencies (its README's advice); the block follows
    // the trimmed text.
    const QString pubspec = QString::fromUtf8(fileBytes(file("pubspec.yaml")));
    EXPECT_TRUE(
        pubspec.contains(QStringLiteral("  flutter_lints: ^3.0.0\n  icons_launcher: ^3.0.0\n")));
    EXPECT_TRUE(
        pubspec.endsWith(QStringLiteral("see https://flutter.dev/custom-fonts/#from-packages") +
                         GeneratorConfig::iconBlock()));
    // The generator found its configuration and the image.
    EXPECT_EQ(fileBytes(file("android/app/src/main/res/mipmap-hdpi/ic_launcher.png")), jpeg);

    const QByteArray once = fileBytes(file("pubspec.yaml"));
    EXPECT_EQ(await(branding.changeAppIcon(scratch.filePath("photo.jpg"))),
              QStringLiteral("App icon changed successfully"));
    // The second change finds the package and its block in place and must not add either again.
    EXPECT_EQ(fileBytes(file("pubspec.yaml")), once);

    sdk.clearLog();
    // Fails the last of the commands, after the package and the configuration are in place. The
    // message must name the generator and not the steps before it.
    sdk.failOn(QStringLiteral("dart run icons_launcher:create"), 1,
               QStringLiteral("Image not found\n"));
    EXPECT_EQ(failureMessageOf(branding.changeAppIcon(scratch.filePath("photo.jpg"))),
              QStringLiteral("Failed to change app icon:\nCommand: dart run "
                             "icons_launcher:create\nExit code: 1\nStderr: Image not found\n\n"));
    Q_UNUSED(starter);
}

// Besides the refused input it checks the text put into pubspec.yaml, a second run with other
// values and a failure halfway.
TEST_P(ProjectTools, SplashScreen)
{
    writeBytes(scratch.filePath("logo.png"), "logo one");
    writeBytes(scratch.filePath("logo2.png"), "logo two");
    // A letter that is no hexadecimal digit, eight digits instead of six, and a missing number
    // sign.
    for (const char *bad : {"#12345G", "#123456FF", "2196f3"}) {
        EXPECT_EQ(failureMessageOf(branding.createSplashScreen(scratch.filePath("logo.png"),
                                                               QString::fromUtf8(bad))),
                  QStringLiteral("Invalid color format: ") + QString::fromUtf8(bad) +
                      QStringLiteral(" (expected #RRGGBB)"));
    }
    // The image check comes before the colour check.
    EXPECT_EQ(failureMessageOf(
                  branding.createSplashScreen(scratch.filePath("none.png"), QStringLiteral("bad"))),
              QStringLiteral("Image file does not exist: ") + scratch.filePath("none.png"));
    // None of the refused calls started a command, so the checks come before the first pub add.
    EXPECT_TRUE(sdk.calls().isEmpty());

    // A manifest ending in several blank lines gets exactly one before the block.
    writeBytes(file("pubspec.yaml"), fileBytes(file("pubspec.yaml")) + "\n\n\n  \n");
    EXPECT_EQ(
        await(branding.createSplashScreen(scratch.filePath("logo.png"), QStringLiteral("#2196f3"))),
        QStringLiteral("Splash screen created successfully"));
    EXPECT_EQ(sdk.commandLines(),
              (QStringList{"flutter pub add flutter_native_splash", "flutter pub get",
                           "dart run flutter_native_splash:create"}));
    const QByteArray first = fileBytes(file("pubspec.yaml"));
    EXPECT_TRUE(
        QString::fromUtf8(first).endsWith(QStringLiteral("#from-packages") +
                                          GeneratorConfig::splashBlock(QStringLiteral("#2196f3"))));
    // The colour in the generated file shows that the block was in pubspec.yaml before the
    // generator ran.
    EXPECT_TRUE(fileBytes(file("android/app/src/main/res/drawable/launch_background.xml"))
                    .contains("#2196f3"));

    // Again with another colour and logo: both replace the first ones, in the same section.
    EXPECT_EQ(await(branding.createSplashScreen(scratch.filePath("logo2.png"),
                                                QStringLiteral("#FFFFFF"))),
              QStringLiteral("Updated the flutter_native_splash section of pubspec.yaml (color, "
                             "image and android_12); its other keys are kept.\n"
                             "Splash screen created successfully"));
    EXPECT_EQ(fileBytes(file("assets/Splashlogo.png")), QByteArray("logo two"));
    // The first result with the colour exchanged is the whole expected file, so a second section
    // or any other change would fail. The image line stays the same, because the new logo takes
    // the place of the old one under the same name.
    EXPECT_EQ(
        QString::fromUtf8(fileBytes(file("pubspec.yaml"))),
        QString::fromUtf8(first).replace(QStringLiteral("#2196f3"), QStringLiteral("#FFFFFF")));

    // A failing pub get stops the operation (the package is listed now, so no pub add runs);
    // the image was copied already.
    sdk.clearLog();
    sdk.failOn(QStringLiteral("pub get"), 1, QStringLiteral("offline\n"));
    EXPECT_EQ(failureMessageOf(branding.createSplashScreen(scratch.filePath("logo.png"),
                                                           QStringLiteral("#000000"))),
              QStringLiteral("Failed to create splash screen:\nCommand: flutter pub get\nExit "
                             "code: 1\nStderr: offline\n\n"));
    // The logo is the first one again, after "logo two" from the run before, so the copy took
    // place although the operation failed.
    EXPECT_EQ(fileBytes(file("assets/Splashlogo.png")), QByteArray("logo one"));
    // Just the failed pub get: the generator was not started after it.
    EXPECT_EQ(sdk.calls().size(), 1);
}

} // namespace
