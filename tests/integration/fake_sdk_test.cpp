// The stand-in SDK itself: other tests rely on its starter project, its edits and its switches.
#include "support/fake_sdk.h"
#include "tools/kotlin_gradle_signing.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    // Stays at -1 when the tool did not end normally, which makes a comparison with 0 fail.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until the tool has ended, for 60 seconds at most. A tool still running then is killed
// when `process` is destroyed, and the caller gets the default Outcome.
Outcome runTool(const QString &tool, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    startStandIn(process, tool, arguments);
    // A tool that never ran has no exit code, whatever QProcess reports for it.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    // The streams are kept apart because several tests check on which of the two a message
    // arrives.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// A file that cannot be opened reads as an empty string, so a missing file fails the checks that
// look for text in it.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FakeSdkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a project
        // that was not created.
        ASSERT_EQ(runTool("flutter", {"create", "demo"}, root.path()).exitCode, 0);
        project = root.path() + "/demo";
    }

    // As a member it exists before SetUp runs, so the recorded calls begin with SetUp's own
    // `create`.
    FakeSdk sdk;
    QTemporaryDir root;
    QString project;
};

TEST_F(FakeSdkTest, CreateWritesTheStarterProject)
{
    const QString pubspec = readText(project + "/pubspec.yaml");
    EXPECT_TRUE(pubspec.startsWith("name: demo\n"));
    EXPECT_TRUE(pubspec.contains("\nversion: 1.0.0+1\n"));
    EXPECT_TRUE(pubspec.contains("\n  flutter:\n    sdk: flutter\n"));
    // The leading line feed ties the match to a top-level key; the indented `flutter:` under the
    // dependencies does not fit it.
    EXPECT_TRUE(pubspec.contains("\nflutter:\n\n"));
    EXPECT_TRUE(pubspec.contains("  uses-material-design: true\n"));
    const QString gradle = readText(project + "/android/app/build.gradle");
    EXPECT_TRUE(gradle.contains("\nandroid {\n"));
    // The Groovy form: name and value with only a space between them. The starter tested further
    // down has an equals sign here.
    EXPECT_TRUE(gradle.contains("            signingConfig signingConfigs.debug\n"));
    EXPECT_TRUE(
        readText(project + "/android/app/src/main/AndroidManifest.xml")
            .startsWith("<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\">\n"
                        "    <application\n        android:label=\"demo\"\n"));
    EXPECT_FALSE(
        readText(project + "/lib/main.dart").contains("void main() { runApp(const MyApp()); }"));
    for (const char *file :
         {"ios/Runner/Info.plist", "web/index.html", "test/widget_test.dart", ".gitignore",
          "pubspec.lock", ".dart_tool/package_config.json", "android/settings.gradle"})
        EXPECT_TRUE(QFile::exists(project + "/" + file)) << file;
    ASSERT_EQ(sdk.calls().size(), 1);
    EXPECT_EQ(sdk.calls().at(0).arguments, (QStringList{"create", "demo"}));
    // Compared as QDir rather than as text, so that two spellings of the same folder count as
    // equal.
    EXPECT_EQ(QDir(sdk.calls().at(0).workingDirectory), QDir(root.path()));
}

TEST_F(FakeSdkTest, ToolsEditTheProjectAndArgumentsArriveWhole)
{
    // The package has to be added before `dart run` may use it; the end of this test shows the
    // refusal otherwise.
    ASSERT_EQ(runTool("flutter", {"pub", "add", "rename_app"}, project).exitCode, 0);
    EXPECT_TRUE(readText(project + "/pubspec.yaml")
                    .contains("  cupertino_icons: ^1.0.6\n  rename_app: ^1.6.1\n"));
#ifdef Q_OS_WIN
    // No double quote there: it cannot pass through a batch file (the program refuses it). No
    // "%" either: Wine's cmd.exe expands variables again in a batch file's %*, which Windows'
    // does not (the escaping's unit test covers "%").
    const QString name = "My App & <$(x)> 'q'";
    const QString label = "My App &amp; &lt;$(x)&gt; 'q'";
#else
    // Spaces, quotes, "&", "<", ">" and "$(x)" all mean something to a shell, so the name survives
    // only if it travels as one uninterpreted argument.
    const QString name = "My \"App\" & <$(x)> 'q'";
    // The label stands in a double-quoted XML attribute: the double quotes, "&", "<" and ">"
    // become entities, while the single quotes can stay as they are.
    const QString label = "My &quot;App&quot; &amp; &lt;$(x)&gt; 'q'";
#endif
    ASSERT_EQ(runTool("dart", {"run", "rename_app:main", "all=" + name}, project).exitCode, 0);
    EXPECT_TRUE(readText(project + "/android/app/src/main/AndroidManifest.xml")
                    .contains("android:label=\"" + label + "\""));
    // last() needs a non-empty list, so this check has to be fatal.
    ASSERT_FALSE(sdk.calls().isEmpty());
    EXPECT_EQ(sdk.calls().last().arguments, (QStringList{"run", "rename_app:main", "all=" + name}));

    // A tool that was not added is refused like the real one.
    EXPECT_NE(runTool("dart", {"run", "change_app_package_name:main", "org.a.b"}, project).exitCode,
              0);
}

TEST_F(FakeSdkTest, BuildsWriteTheArtefactsAndFailuresFollowTheSwitches)
{
    EXPECT_EQ(runTool("flutter", {"build", "apk", "--release"}, project).exitCode, 0);
    // One APK build leaves the file in two places, and both are expected.
    EXPECT_TRUE(QFile::exists(project + "/build/app/outputs/flutter-apk/app-release.apk"));
    EXPECT_TRUE(QFile::exists(project + "/build/app/outputs/apk/release/app-release.apk"));
    EXPECT_EQ(runTool("flutter", {"build", "web", "--release"}, project).exitCode, 0);
    EXPECT_TRUE(QFile::exists(project + "/build/web/index.html"));

    // The text is only a part of the command line: "build appbundle" also catches "flutter build
    // appbundle --release". The exit code and the standard error text given here are what the tool
    // then answers with.
    sdk.failOn("build appbundle", 3, QString("Gradle task failed\n"));
    const Outcome failed = runTool("flutter", {"build", "appbundle", "--release"}, project);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.err, "Gradle task failed\n");
    // A build made to fail must not leave an artefact, or a caller that looks for the file would
    // take it for a success.
    EXPECT_FALSE(QFile::exists(project + "/build/app/outputs/bundle/release/app-release.aab"));
#ifdef Q_OS_WIN
    EXPECT_EQ(runTool("flutter", {"run", "-d", "windows"}, project).exitCode, 0);
#else
    // Run while the failure switch is still on: commands that do not match it go on working.
    EXPECT_EQ(runTool("flutter", {"run", "-d", "linux"}, project).exitCode, 0);
#endif
    sdk.stopFailing();
    // The very command that failed with 3 above succeeds once the switch is off.
    EXPECT_EQ(runTool("flutter", {"build", "appbundle", "--release"}, project).exitCode, 0);
    ASSERT_FALSE(sdk.commandLines().isEmpty());
    EXPECT_EQ(sdk.commandLines().last(), "flutter build appbundle --release");
}

} // namespace

namespace {

// The Kotlin-DSL starter of current Flutter releases, chosen through the helper.
class FakeSdkKotlinStarter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runTool("flutter", {"create", "demo"}, root.path()).exitCode, 0);
        project = root.path() + "/demo";
    }

    // Reads the file again at each call, so it shows what a tool has just changed.
    QString script() const { return readText(project + "/android/app/build.gradle.kts"); }
    // Replaces the whole script. It returns nothing because ASSERT_TRUE needs a void function, and
    // a failure there leaves only this helper, not the calling test.
    void writeScript(const QString &text) const
    {
        // Closed, and thereby flushed, when it goes out of scope, which is before the caller
        // starts the next tool.
        QFile file(project + "/android/app/build.gradle.kts");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    FakeSdk sdk{FlutterStarter::Kotlin};
    QTemporaryDir root;
    QString project;
};

TEST_F(FakeSdkKotlinStarter, CreateWritesKotlinScriptsOnly)
{
    // The identifier is "com.example." and the project's name, here com.example.demo. The last
    // entry also fixes that the signing line is the final statement of the release block, with
    // both braces right after it.
    for (const char *line :
         {"\nandroid {\n    namespace = \"com.example.demo\"\n",
          "        applicationId = \"com.example.demo\"\n",
          "        versionCode = flutter.versionCode\n        versionName = flutter.versionName\n",
          "    buildTypes {\n        release {\n",
          "            signingConfig = signingConfigs.getByName(\"debug\")\n        }\n    }\n"})
        EXPECT_TRUE(script().contains(QString::fromUtf8(line))) << line;
    for (const char *file : {"android/build.gradle.kts", "android/settings.gradle.kts",
                             "android/app/src/main/kotlin/com/example/demo/MainActivity.kt",
                             "android/app/src/main/AndroidManifest.xml", "pubspec.yaml"})
        EXPECT_TRUE(QFile::exists(project + "/" + file)) << file;
    // None of the Groovy scripts may stand beside the Kotlin ones: a project has one kind or the
    // other.
    for (const char *file :
         {"android/build.gradle", "android/settings.gradle", "android/app/build.gradle"})
        EXPECT_FALSE(QFile::exists(project + "/" + file)) << file;
}

TEST_F(FakeSdkKotlinStarter, PackageToolKeepsTheKotlinAssignments)
{
    ASSERT_EQ(runTool("flutter", {"pub", "add", "change_app_package_name"}, project).exitCode, 0);
    ASSERT_EQ(runTool("dart", {"run", "change_app_package_name:main", "org.sample.app"}, project)
                  .exitCode,
              0);
    // Only the quoted value changes; the indentation and the equals sign of the Kotlin assignment
    // stay.
    EXPECT_TRUE(script().contains("    namespace = \"org.sample.app\"\n"));
    EXPECT_TRUE(script().contains("        applicationId = \"org.sample.app\"\n"));
    // The activity moves with the package: org.sample.app becomes the folders org/sample/app.
    EXPECT_TRUE(
        QFile::exists(project + "/android/app/src/main/kotlin/org/sample/app/MainActivity.kt"));
}

TEST_F(FakeSdkKotlinStarter, BuildRefusesWhatGradleWouldRefuse)
{
    // Kept before the first write, because each case below replaces the file with a text built
    // from this one.
    const QString starter = script();
    struct Case
    {
        const char *name;
        QString text;
        QString error; // empty: the build succeeds
    };
    const QString imports = "import java.util.Properties\nimport java.io.FileInputStream\n";
    // Uses both Properties and FileInputStream, so leaving out either import leaves a name
    // unresolved.
    const QString loader = "val p = Properties()\nval s = FileInputStream(file(\"x\"))\n";
    const Case cases[] = {
        {"the starter", starter, {}},
        {"imports first", "// c\n" + imports + "\n" + loader + starter, {}},
        {"an import after a statement", loader + imports + starter,
         "e: file://" + project + "/android/app/build.gradle.kts:3:1: Expecting an element\n"},
        {"a class without its import", "import java.util.Properties\n" + loader + starter,
         "e: file://" + project +
             "/android/app/build.gradle.kts: Unresolved reference: "
             "FileInputStream\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeScript(c.text);
        const Outcome built = runTool("flutter", {"build", "apk", "--release"}, project);
        EXPECT_EQ(built.exitCode, c.error.isEmpty() ? 0 : 1);
        // For the accepted scripts this also demands that standard error stays empty.
        EXPECT_EQ(built.err, c.error);
    }
}

} // namespace

namespace {

// Where the program depends on what the real SDK does, the stand-in does the same.
class FakeSdkAsTheRealOne : public ::testing::Test
{
protected:
    // Not done in SetUp, because tests choose the name themselves and some change the environment
    // first. The check is an EXPECT, as a fatal one cannot be used in a function that returns a
    // value.
    QString create(const QString &name)
    {
        EXPECT_EQ(runTool("flutter", {"create", name}, root.path()).exitCode, 0);
        return root.path() + "/" + name;
    }

    FakeSdk sdk{FlutterStarter::Kotlin};
    QTemporaryDir root;
};

TEST_F(FakeSdkAsTheRealOne, CreateRefusesWhatIsNoDartPackageName)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
        // Every text starts with an empty one, so for the accepted names standard error is left
        // unchecked.
        QString error; // the start of standard error
        // Empty when the creation is refused: there is no pubspec.yaml then, and its first line
        // reads as empty.
        QString package;
    };
    // The line feed right after the message for "class" shows that no suggestion follows on that
    // line, unlike "MyApp", which gets "myapp". With --project-name the folder may have a name
    // that is refused as a package: MyApp then holds the package myapp.
    const Case cases[] = {
        {{"create", "my_app"}, 0, {}, "my_app"},
        {{"create", "MyApp"}, 1, "\"MyApp\" is not a valid Dart package name. Try \"myapp\"", {}},
        {{"create", "2048game"}, 1, "\"2048game\" is not a valid Dart package name.", {}},
        {{"create", "class"}, 1, "\"class\" is not a valid Dart package name.\n", {}},
        {{"create", "flutter_test"},
         1,
         "Invalid project name: 'flutter_test' - this will conflict",
         {}},
        {{"create", "--project-name", "myapp", "MyApp"}, 0, {}, "myapp"},
        {{"create", "--project-name", "app_class", "class"}, 0, {}, "app_class"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome created = runTool("flutter", c.arguments, root.path());
        EXPECT_EQ(created.exitCode, c.exitCode);
        EXPECT_TRUE(created.err.startsWith(c.error)) << created.err.toStdString();
        // The folder is the last argument in every case, with or without --project-name.
        const QString pubspec = readText(root.path() + "/" + c.arguments.last() + "/pubspec.yaml");
        EXPECT_EQ(pubspec.section('\n', 0, 0), c.package.isEmpty() ? "" : "name: " + c.package);
    }
}

TEST_F(FakeSdkAsTheRealOne, TodaysStarterIsKotlinDsl)
{
    // Taken away before the project is created, since the starter is chosen at that moment. What
    // is left is the tool's default.
    qunsetenv("QUELVO_FAKE_FLUTTER_STARTER");
    const QString project = create("today");
    EXPECT_TRUE(QFile::exists(project + "/android/app/build.gradle.kts"));
    EXPECT_FALSE(QFile::exists(project + "/android/app/build.gradle"));
}

TEST_F(FakeSdkAsTheRealOne, RunOnADeviceTheHostLacksSaysSoOnStandardOutput)
{
    const QString project = create("devices");
    const QString lacking =
#if defined(Q_OS_WIN)
        "linux";
#else
        "edge";
#endif
    const Outcome run = runTool("flutter", {"run", "-d", lacking}, project);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.startsWith("No supported devices found with name or id matching '" +
                                   lacking + "'.\n"))
        << run.out.toStdString();
    // A caller that reads only standard error would learn nothing about the reason.
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(runTool("flutter", {"run", "-d", "chrome"}, project).exitCode, 0);
}

TEST_F(FakeSdkAsTheRealOne, CompileErrorsGoToStandardOutput)
{
    const QString project = create("broken");
    QFile main(project + "/lib/main.dart");
    // Appending leaves the starter's code as it is; the one fault is a brace that is never closed.
    ASSERT_TRUE(main.open(QIODevice::Append));
    main.write("void broken() {\n");
    main.close();
    const struct
    {
        QStringList arguments;
        // The whole of standard error, compared exactly. The compiler's own message must be on the
        // other stream, so it takes both to explain a failure. `build apk` names no mode and is
        // reported as assembleRelease, so release is the default.
        QString last;
    } cases[] = {
        {{"run", "-d", "chrome"}, "Failed to compile application.\n"},
        {{"build", "apk"}, "Gradle task assembleRelease failed with exit code 1\n"},
        {{"build", "web"}, "Error: Failed to compile application for the Web.\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome built = runTool("flutter", c.arguments, project);
        EXPECT_EQ(built.exitCode, 1);
        EXPECT_TRUE(built.out.contains("lib/main.dart:1:1: Error: Can't find '}' to match '{'.\n"))
            << built.out.toStdString();
        EXPECT_EQ(built.err, c.last);
    }

    // A Linux build sends the compiler's error lines to standard error, marked "ERROR: ".
    const Outcome linux = runTool("flutter", {"build", "linux"}, project);
    EXPECT_EQ(linux.exitCode, 1);
    EXPECT_EQ(linux.err, "ERROR: lib/main.dart:1:1: Error: Can't find '}' to match '{'.\n"
                         "Build process failed\n");
    // The comparison is case-sensitive: the message must not appear on standard output as well.
    EXPECT_FALSE(linux.out.contains("Error:"));
}

TEST_F(FakeSdkAsTheRealOne, ToolPackagesAsTheirSourcesHaveIt)
{
    const QString project = create("tools");
    // dev:NAME goes under dev_dependencies.
    ASSERT_EQ(runTool("flutter", {"pub", "add", "dev:rename_app"}, project).exitCode, 0);
    const QString pubspec = readText(project + "/pubspec.yaml");
    // indexOf gives -1 for a missing text, so a package that was not added fails here as well as
    // one listed too early.
    EXPECT_GT(pubspec.indexOf("\n  rename_app: ^1.6.1\n"), pubspec.indexOf("\ndev_dependencies:"));

    // rename_app: the manifest's label, CFBundleDisplayName and web/manifest.json; not index.html.
    const QString index = readText(project + "/web/index.html");
    ASSERT_EQ(runTool("dart", {"run", "rename_app:main", "all=Shop & Co"}, project).exitCode, 0);
    // In JSON the "&" stays as it is, while the property list below needs "&amp;".
    EXPECT_TRUE(readText(project + "/web/manifest.json")
                    .contains("    \"name\": \"Shop & Co\",\n    \"short_name\": \"Shop & Co\",\n"))
        << readText(project + "/web/manifest.json").toStdString();
    EXPECT_EQ(readText(project + "/web/index.html"), index);
    EXPECT_TRUE(readText(project + "/ios/Runner/Info.plist")
                    .contains("<key>CFBundleDisplayName</key>\n\t<string>Shop &amp; Co</string>"));

    // change_app_package_name's iOS step replaces the first PRODUCT_BUNDLE_IDENTIFIER it finds,
    // which in Xcode's order is the RunnerTests target's.
    ASSERT_EQ(runTool("flutter", {"pub", "add", "change_app_package_name"}, project).exitCode, 0);
    const Outcome changed =
        runTool("dart", {"run", "change_app_package_name:main", "org.sample.shop"}, project);
    EXPECT_EQ(changed.exitCode, 0);
    // The tool takes the identifier it found first, with its ".RunnerTests" ending, for the old
    // package name.
    EXPECT_TRUE(
        changed.out.contains("Running for ios\nOld Package Name: com.example.tools.RunnerTests\n"))
        << changed.out.toStdString();
    const QString xcode = readText(project + "/ios/Runner.xcodeproj/project.pbxproj");
    // The three entries that held com.example.tools.RunnerTests now have the new name, and the
    // app's own three are unchanged. The semicolon in the searched text keeps a longer identifier
    // from being counted as the app's.
    EXPECT_EQ(xcode.count("PRODUCT_BUNDLE_IDENTIFIER = org.sample.shop;"), 3);
    EXPECT_EQ(xcode.count("PRODUCT_BUNDLE_IDENTIFIER = com.example.tools;"), 3);

    // icons_launcher reports on standard output; pub refuses a key written twice.
    ASSERT_EQ(runTool("flutter", {"pub", "add", "dev:icons_launcher"}, project).exitCode, 0);
    // The package is there but its section in pubspec.yaml is not, which ends the run with 1 and
    // an explanation on standard output only.
    const Outcome icons = runTool("dart", {"run", "icons_launcher:create"}, project);
    EXPECT_EQ(icons.exitCode, 1);
    EXPECT_TRUE(
        icons.out.contains("Your pubspec.yaml file does not contain a 'icons_launcher' section."))
        << icons.out.toStdString();
    EXPECT_EQ(icons.err, "");
    QFile file(project + "/pubspec.yaml");
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The starter already has a top-level `flutter:` key, so this makes a second one.
    file.write("\nflutter:\n  generate: true\n");
    file.close();
    const Outcome got = runTool("flutter", {"pub", "get"}, project);
    EXPECT_EQ(got.exitCode, 65);
    EXPECT_TRUE(got.err.contains("of pubspec.yaml: Duplicate mapping key."))
        << got.err.toStdString();
}

TEST_F(FakeSdkAsTheRealOne, SplashGeneratorReadsItsOwnFileAndAndroid12)
{
    const QString project = create("splash");
    ASSERT_EQ(runTool("flutter", {"pub", "add", "flutter_native_splash"}, project).exitCode, 0);
    QDir(project).mkpath("assets");
    QFile logo(project + "/assets/logo.png");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    // Any bytes will do: the test looks at the names and colours the generator writes, not at the
    // picture.
    logo.write("png");
    logo.close();
    QFile config(project + "/flutter_native_splash.yaml");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // Two different colours show which setting reached which file: #202020 from android_12 belongs
    // in values-v31, #101010 in the launch background.
    config.write(
        "flutter_native_splash:\n  color: \"#101010\"\n  android_12:\n    color: \"#202020\"\n"
        "    image: assets/logo.png\n");
    config.close();
    ASSERT_EQ(runTool("dart", {"run", "flutter_native_splash:create"}, project).exitCode, 0);
    const QString styles = readText(project + "/android/app/src/main/res/values-v31/styles.xml");
    EXPECT_TRUE(styles.contains(">#202020<"));
    EXPECT_TRUE(styles.contains("@drawable/android12splash"));
    EXPECT_TRUE(readText(project + "/android/app/src/main/res/drawable/launch_background.xml")
                    .contains("#101010"));

    // The file stays but loses its section, so the failure below is about its content and not
    // about a missing file.
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("other: 1\n");
    config.close();
    const Outcome missing = runTool("dart", {"run", "flutter_native_splash:create"}, project);
    EXPECT_EQ(missing.exitCode, 255);
    EXPECT_TRUE(missing.err.contains("Your `flutter_native_splash.yaml` file does not contain a "
                                     "`flutter_native_splash` section."));
}

TEST_F(FakeSdkAsTheRealOne, TheGroovyStarterOfFlutter322AssignsWithEquals)
{
    // Overrides the Kotlin starter the fixture asked for, and has to be set before the project is
    // created.
    qputenv("QUELVO_FAKE_FLUTTER_STARTER", "groovy322");
    const QString project = create("groovy_322");
    const QString script = readText(project + "/android/app/build.gradle");
    EXPECT_TRUE(script.startsWith("plugins {\n"));
    // Still a Groovy script, but with an equals sign, which the older Groovy starter does not
    // have. Code that edits build.gradle meets both forms.
    EXPECT_TRUE(script.contains("            signingConfig = signingConfigs.debug\n"));
    EXPECT_TRUE(script.contains("        applicationId = \"com.example.groovy_322\"\n"));
    EXPECT_FALSE(QFile::exists(project + "/android/app/build.gradle.kts"));
}

TEST_F(FakeSdkAsTheRealOne, RunStaysUntilSigtermEndsItAndItsApp)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "SIGTERM is POSIX's; on Windows the program ends a run with its job object";
#endif
    const QString project = create("staying");
    // Needed only while the process starts, because the child gets its own copy of the
    // environment. It is removed right after the start so that a later run ends by itself again.
    qputenv("QUELVO_FAKE_FLUTTER_RUN_STAYS", "1");
    QProcess run;
    run.setWorkingDirectory(project);
    // Started directly, as runTool would wait for an end that does not come.
    run.start("flutter", {"run", "-d", "chrome"});
    qunsetenv("QUELVO_FAKE_FLUTTER_RUN_STAYS");
    QString out;
    // Output arrives in pieces, so it is collected until the prompt is complete. The loop also
    // ends when nothing comes for ten seconds or the process is gone, and the check after it tells
    // these apart.
    while (!out.contains("q Quit") && run.waitForReadyRead(10000))
        out += QString::fromUtf8(run.readAllStandardOutput());
    ASSERT_TRUE(out.contains("q Quit")) << out.toStdString();
    // False means that the half second passed and the tool was still running.
    EXPECT_FALSE(run.waitForFinished(500));
    // Two processes: the tool and the app it started. Both must be alive here for the empty list
    // at the end to mean anything.
    ASSERT_EQ(sdk.livingWaitingProcesses().size(), 2);
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(10000));
    // The tool handles the signal and leaves by itself; dying from SIGTERM would be reported as a
    // crash.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_TRUE(
        QString::fromUtf8(run.readAllStandardOutput()).endsWith("\nApplication finished.\n"));
    // The app must not outlive the tool that started it.
    EXPECT_TRUE(sdk.livingWaitingProcesses().isEmpty());
}

TEST_F(FakeSdkAsTheRealOne, HelperToolsFailWithExitCodeZero)
{
    const QString project = create("helpers");
    for (const char *package : {"rename_app", "change_app_package_name"})
        ASSERT_EQ(runTool("flutter", {"pub", "add", package}, project).exitCode, 0);
    // Taken before the tool runs, to show afterwards that not a byte of the manifest changed.
    const QString manifest = readText(project + "/android/app/src/main/AndroidManifest.xml");

    // rename_app splits each argument at "=": a third part prints its help and renames nothing.
    Outcome renamed = runTool("dart", {"run", "rename_app:main", "all=a=b"}, project);
    EXPECT_EQ(renamed.exitCode, 0);
    EXPECT_TRUE(renamed.out.startsWith("XXX PLEASE PROVIDE THE APP NAME XXX\n"));
    // The success line is printed although nothing was renamed. Neither it nor the exit code
    // proves a rename; only the help text or the files do.
    EXPECT_TRUE(renamed.out.contains("RENAMED APPS SUCCESSFULLY!"));
    EXPECT_EQ(readText(project + "/android/app/src/main/AndroidManifest.xml"), manifest);

    // change_app_package_name without the app's build script.
    ASSERT_TRUE(QFile::remove(project + "/android/app/build.gradle.kts"));
    const Outcome changed =
        runTool("dart", {"run", "change_app_package_name:main", "org.sample.app"}, project);
    EXPECT_EQ(changed.exitCode, 0);
    EXPECT_TRUE(changed.out.contains("\nERROR:: build.gradle file not found, Check if you have a "
                                     "correct android directory present in your project\n"))
        << changed.out.toStdString();
    // Exit code 0 and a silent standard error: the "ERROR::" line on standard output is the only
    // sign of the failure.
    EXPECT_EQ(changed.err, "");
    // The activity is still under com/example/helpers, so the tool stopped before moving any
    // source.
    EXPECT_TRUE(QFile::exists(project +
                              "/android/app/src/main/kotlin/com/example/helpers/MainActivity.kt"));
}

} // namespace

namespace {

// Gradle configures the release signing for every build: the block the signing tool writes must
// let a clone without key.properties (never committed) still build for debugging.
TEST_F(FakeSdkKotlinStarter, SigningBlockLetsADebugBuildGoWithoutKeyProperties)
{
    // patch() works on text alone, so the result has to be written back before a build can see it.
    writeScript(KotlinGradleSigning::patch(script()));
    ASSERT_FALSE(QFile::exists(project + "/android/key.properties"));
    const Outcome built = runTool("flutter", {"build", "apk", "--debug"}, project);
    EXPECT_EQ(built.exitCode, 0) << built.err.toStdString();
    EXPECT_TRUE(QFile::exists(project + "/build/app/outputs/flutter-apk/app-debug.apk"));

    // What Gradle says to a cast of the missing property to a non-null String.
    writeScript(script().replace("as String?", "as String"));
    const Outcome refused = runTool("flutter", {"build", "apk", "--debug"}, project);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("null cannot be cast to non-null type kotlin.String\n"))
        << refused.err.toStdString();
}

} // namespace
