// `quelvo run`, `quelvo build` and `quelvo tool` as a user calls them, with the stand-in SDK and
// the real keytool.
#include "core/files.h"
#include "projects/project_store.h"
#include "support/quelvo_cli.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "tools/project_tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stacks the command-line runner and a temporary folder on top of either starter fixture, so that
// plain TEST_F tests and parameterised TEST_P tests share one set-up. The base must have a virtual
// SetUp, or the override does not compile.
template <typename Starter> class WithCli : public Starter
{
protected:
    void SetUp() override
    {
        // A skip inside SetUp also keeps gtest from running the test body, so a missing executable
        // shows up as skipped tests and not as a row of failed starts.
        if (!QuelvoCli::isBuilt())
            GTEST_SKIP() << "build the quelvo target first";
    }

    QuelvoCli quelvo;
    // Holds input files such as logo.png apart from the project. Each test has its own fixture
    // object, so each gets an empty folder, which Qt deletes with the fixture.
    QTemporaryDir scratch;
};

using ToolchainCli = WithCli<StarterProjectTest>;

class ToolchainCliOnEachStarter : public WithCli<EachStarterTest>
{
};

// Each TEST_P body below runs once per value. Text that differs between the two build script
// languages therefore has to be chosen through starter(), buildScript() or gradleSetting(), never
// written out for one language alone.
INSTANTIATE_TEST_SUITE_P(Starters, ToolchainCliOnEachStarter,
                         ::testing::Values(FlutterStarter::Groovy, FlutterStarter::Kotlin),
                         starterName);

// Checks the signing tool from three sides: what it prints, what keytool finds in the keystore,
// and whether a release build picks the key up.
TEST_P(ToolchainCliOnEachStarter, SigningMakesTheApkBuildWithTheReleaseKey)
{
    // The test calls keytool itself further down to open the keystore, so without one on the PATH
    // it could only fail for a reason that has nothing to do with quelvo.
    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
    // The password goes in through standard input and not as an argument. The exit code is an
    // ASSERT because everything after it reads files that this run has to create.
    const CliRun run = quelvo({"tool", name, "signing", "--alias", "upload"}, "Pw-Secret-123!\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Matched as one connected piece, so the order of the lines and the blank lines between them
    // count too. The tick line shows the bare file name, the list below it the path: a script at
    // android/app/build.gradle is build.gradle in the first and the native path in the second.
    EXPECT_TRUE(run.out.contains(QStringLiteral("\n✓ key.properties file created\n✓ ") +
                                 QFileInfo(buildScript()).fileName() +
                                 QStringLiteral(" updated with signing configuration\n"
                                                "\nFiles created/modified:\n- ") +
                                 native("android/app/upload-keystore.jks") +
                                 QStringLiteral("\n- ") + native("android/key.properties") +
                                 QStringLiteral("\n- ") + native(buildScript()) +
                                 QStringLiteral("\n\n")))
        << run.out.toStdString();
    EXPECT_FALSE(run.out.contains(QStringLiteral("Pw-Secret")));
    const QString script = QString::fromUtf8(fileBytes(file(buildScript())));
    // Counted, not just searched for: 0 would mean the release build never got the key, 2 that the
    // line was added beside one that was already there. Kotlin and Groovy scripts spell the
    // setting differently.
    EXPECT_EQ(
        script.count(starter() == FlutterStarter::Kotlin
                         ? QStringLiteral("signingConfig = signingConfigs.getByName(\"release\")")
                         : QStringLiteral("signingConfig signingConfigs.release")),
        1)
        << script.toStdString();
    QProcess list;
    // Opening the keystore with the same password and alias proves that both reached keytool
    // unchanged.
    startStandIn(list, QStringLiteral("keytool"),
                 {"-list", "-keystore", file("android/app/upload-keystore.jks"), "-storepass",
                  "Pw-Secret-123!", "-alias", "upload"});
    // The exit code and the full output are only meaningful once the process has ended, so a
    // timeout stops the test here.
    ASSERT_TRUE(list.waitForFinished(60000)) << "keytool did not run";
    const QString listing = QString::fromUtf8(list.readAll());
    EXPECT_EQ(list.exitCode(), 0) << listing.toStdString();
    // For a single entry keytool prints the alias first, followed by a comma, so this also shows
    // that no warning or error text came before it.
    EXPECT_TRUE(listing.startsWith(QStringLiteral("upload, "))) << listing.toStdString();

    // The stand-in Gradle accepts the script and signs with the release key.
    const CliRun build = quelvo({"build", name, "apk"});
    ASSERT_EQ(build.exitCode, 0) << build.err.toStdString();
    EXPECT_TRUE(fileBytes(file("build/app/outputs/apk/release/app-release.apk"))
                    .contains("signed with the release key"));
}

TEST_F(ToolchainCli, SigningReadsThePasswordFromStandardInputAndNeverPrintsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
#ifdef Q_OS_WIN
    // The stand-in keytool is a batch file there, the real one an .exe: no double quote, and no
    // "%" (Wine's cmd.exe expands variables again in a batch file's %*; Windows' does not).
    const QString alias = QStringLiteral("al'ias & | ; $(touch pwned) `id` \\");
#else
    // Nearly each character here means something to a shell: quotes, a pipe, a separator, two
    // forms of command substitution, a variable and a trailing backslash that could swallow a
    // closing quote. The alias only survives if it travels as one argument the whole way.
    const QString alias = QStringLiteral("al\"ias' & | ; $(touch pwned) `id` %x% \\");
#endif
    // Two lines are sent, but only the first is the password. The check of key.properties below
    // relies on this: a line break follows directly after "Pw-Secret-123!".
    const CliRun run =
        quelvo({"tool", name, "signing", "--alias", alias}, "Pw-Secret-123!\nsecond line\n");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Both streams are searched, since a password could be echoed as progress on one or inside an
    // error text on the other.
    EXPECT_FALSE(run.out.contains(QStringLiteral("Pw-Secret")));
    EXPECT_FALSE(run.err.contains(QStringLiteral("Pw-Secret")));
    EXPECT_TRUE(run.out.contains(
        QStringLiteral("\n\nKeystore Configuration Complete:\n✓ Keystore created successfully (")));
    EXPECT_TRUE(run.out.endsWith(
        QStringLiteral("You can build a signed APK using:\nflutter build apk --release\n")));
    EXPECT_TRUE(
        fileBytes(file("android/key.properties")).startsWith("storePassword=Pw-Secret-123!\n"));
    // The backslash doubled, as java.util.Properties reads it back.
    EXPECT_TRUE(fileBytes(file("android/key.properties"))
                    .contains("\nkeyAlias=" + alias.toUtf8().replace("\\", "\\\\") + "\n"));
    // Had a shell working in the project folder expanded the alias, its touch command would have
    // left this file behind.
    EXPECT_FALSE(QFileInfo::exists(file("pwned")));
    QProcess list;
    // The alias is given raw here, not in the doubled form of key.properties: the escaping belongs
    // to that file format alone, and the keystore entry has to carry the name the user typed.
    startStandIn(list, QStringLiteral("keytool"),
                 {"-list", "-keystore", file("android/app/upload-keystore.jks"), "-storepass",
                  "Pw-Secret-123!", "-alias", alias});
    ASSERT_TRUE(list.waitForFinished(60000)) << "keytool did not run";
    EXPECT_EQ(list.exitCode(), 0) << list.readAll().toStdString();

    // Five characters, one below the minimum. The line break must not count towards the length, or
    // "12345" would pass as six.
    const CliRun tooShort = quelvo({"tool", name, "signing", "--alias", "a"}, "12345\n");
    EXPECT_EQ(tooShort.exitCode, 1);
    EXPECT_EQ(tooShort.err,
              QStringLiteral("\n> Running Generate Keystore...\n"
                             "Exception: Password must be at least 6 characters long\n"));
}

// The steps build on one another in a single project: a refused password that leaves no keystore,
// a refusal because of existing signing, then the same request with the flag that allows it.
TEST_F(ToolchainCli, SigningRefusesWhatKeytoolCannotTakeAndAsksBeforeReplacing)
{
    if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
        GTEST_SKIP() << "keytool is not installed";
    // Ten characters long, so the length rule is met and only the "ä" can be the reason for the
    // refusal.
    CliRun run = quelvo({"tool", name, "signing", "--alias", "upload"}, "pässword-1\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Password must use only printable ASCII")))
        << run.err.toStdString();
    // The refusal has to come before keytool creates anything. The next steps also count on a
    // project that has no keystore yet.
    EXPECT_FALSE(QFileInfo::exists(file("android/app/upload-keystore.jks")));

    // The project signs its release builds with a configuration of its own.
    const QString script = file("android/app/build.gradle");
    // The edited text is kept in memory because it is needed twice: it is written to the script
    // now and compared with the script after the refused run.
    QString text = QString::fromUtf8(fileBytes(script));
    text.replace(QStringLiteral("android {\n"),
                 QStringLiteral("android {\n    signingConfigs {\n        release {\n"
                                "            storeFile file('their.jks')\n        }\n    }\n"));
    // Declaring a release config is not enough to count as signing with it; the build type has to
    // use it as well. QString::replace does nothing without a match, so both patterns must fit the
    // starter's script exactly.
    text.replace(QStringLiteral("signingConfig signingConfigs.debug"),
                 QStringLiteral("signingConfig signingConfigs.release"));
    writeFileAtomically(script, text.toUtf8());
    // This password meets the length and ASCII rules, which leaves the existing signing config as
    // the only reason to refuse.
    run = quelvo({"tool", name, "signing", "--alias", "upload"}, "secret-123\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        QStringLiteral("This project already signs its release builds with the signing config "
                       "'release' from ") +
        QDir::toNativeSeparators(QStringLiteral("android/app/build.gradle"))))
        << run.err.toStdString();
    // Compares the whole script, so that even a partial edit made before the refusal would be
    // noticed.
    EXPECT_EQ(QString::fromUtf8(fileBytes(script)), text);

    run =
        quelvo({"tool", name, "signing", "--alias", "upload", "--replace-signing"}, "secret-123\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The build type now points at signingConfigs.upload, a name that does not collide with the
    // release config the project already declares.
    EXPECT_TRUE(QString::fromUtf8(fileBytes(script))
                    .contains(QStringLiteral("signingConfig signingConfigs.upload")));
}

TEST_F(ToolchainCli, AppNameArrivesWhole)
{
#ifdef Q_OS_WIN
    // No "%": Wine's cmd.exe expands variables again in a batch file's %*. A double quote is
    // refused (below).
    const QString appName = QStringLiteral("My App x & y | z ; $(touch pwned) `id` \\");
#else
    // The same kind of shell characters as in the signing test, here on their way through the
    // SDK's command. %PATH% would turn into a long path if anything expanded it.
    const QString appName = QStringLiteral("My App \"x\" & y | z ; $(touch pwned) `id` %PATH% \\");
#endif
    const CliRun run = quelvo({"tool", name, "app-name", appName});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.endsWith(QStringLiteral("\nApp name changed successfully to ") + appName + u'\n'));
    // An ASSERT, because at(2) on a shorter list is out of bounds. It also pins the number of SDK
    // calls the tool makes; the rename is the last of the three.
    ASSERT_EQ(sdk.calls().size(), 3);
    // The whole name has to sit in one list element behind "all=". If the spaces had split it, the
    // list would have more than three entries.
    EXPECT_EQ(sdk.calls().at(2).arguments,
              (QStringList{"run", "rename_app:main", "all=" + appName}));
    EXPECT_FALSE(QFileInfo::exists(file("pwned")));
#ifdef Q_OS_WIN
    // dart.bat cannot pass a double quote on intact: refused with the reason, the name unchanged.
    const CliRun refused = quelvo({"tool", name, "app-name", "My \"App\""});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("An argument holds a line break or a double quote"))
        << refused.err.toStdString();
    // Goes through the complete call log, since the refused run may have made other SDK calls
    // before it came to the rename.
    for (const FakeSdkCall &call : sdk.calls())
        EXPECT_FALSE(call.arguments.contains(QStringLiteral("all=My \"App\"")));
#endif
}

TEST_F(ToolchainCli, RunAndBuild)
{
    CliRun run = quelvo({"build", name, "web"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("\nApp built successfully for web at ") +
                                 QDir::toNativeSeparators(file("build/web")) + u'\n'));
    // The command line itself is well formed, so an unknown target fails as a running operation,
    // with exit code 1 and the running line before the error.
    run = quelvo({"build", name, "ipa"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              QStringLiteral("\n> Running Build...\nException: Invalid build target: ipa\n"));

    // The device is given by its id, "chrome", while the closing message uses the display name,
    // "Chrome".
    run = quelvo({"run", name, "--device", "chrome"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("Application finished.\nApp running on Chrome\n")));
    sdk.failOn(QStringLiteral("flutter run"), 1, QStringLiteral("Chrome crashed\n"));
    run = quelvo({"run", name, "--device", "chrome"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.endsWith(
        QStringLiteral("Exception: Failed to run app on Chrome:\nCommand: flutter run -d "
                       "chrome\nExit code: 1\nStderr: Chrome crashed\n\n\n")))
        << run.err.toStdString();
    // Lifts the failure, so that the exit codes below cannot stem from it.
    sdk.stopFailing();

    // Exit code 2 marks a call that is refused as such, here for a missing device and for a name
    // that leads out of the projects folder. Code 1 above is for an operation that started and
    // failed.
    EXPECT_EQ(quelvo({"run", name}).exitCode, 2);
    EXPECT_EQ(quelvo({"build", "../" + name, "apk"}).exitCode, 2);
}

// Runs the tools one after another on one project, so later steps see what earlier ones changed;
// moving a step can change the text expected of another.
TEST_P(ToolchainCliOnEachStarter, ProjectTools)
{
    CliRun run = quelvo({"tool", name, "version"});
    EXPECT_EQ(run.out, QStringLiteral("1.0.0+1\n"));
    // The spaces around the number are dropped, and version and build are joined with a plus sign:
    // " 2.0.0 " and "3" give 2.0.0+3.
    run = quelvo({"tool", name, "version", "--set", " 2.0.0 ", "--build", "3"});
    EXPECT_EQ(run.out, QStringLiteral("Version updated successfully to 2.0.0+3\n"));
    // Setting a version without its build number is a usage error, not a request to keep the old
    // build number.
    EXPECT_EQ(quelvo({"tool", name, "version", "--set", "2.0.0"}).exitCode, 2);

    run = quelvo({"tool", name, "package", "org.sample.my_app"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.endsWith(
        QStringLiteral("\nPackage name changed successfully to org.sample.my_app\n")));
    EXPECT_TRUE(fileBytes(file(buildScript()))
                    .contains(gradleSetting("applicationId", "org.sample.my_app").toUtf8()));

    run = quelvo(
        {"tool", name, "permissions", "android.permission.INTERNET", "android.permission.CAMERA"});
    EXPECT_EQ(run.out, QStringLiteral("Permissions added successfully to AndroidManifest.xml\n"));
    // The match begins with the end of the manifest's opening tag and runs up to the application
    // element. This fixes the place, the indentation and the order of the new lines, which is the
    // order of the arguments.
    EXPECT_TRUE(
        fileBytes(file("android/app/src/main/AndroidManifest.xml"))
            .contains("\">\n    <uses-permission android:name=\"android.permission.INTERNET\" />\n"
                      "    <uses-permission android:name=\"android.permission.CAMERA\" />\n    "
                      "<application"));
    // CAMERA was added in the step before. The padded spelling is still recognised as the same
    // permission, so the spaces are removed before the comparison.
    run = quelvo({"tool", name, "manual-permission", " android.permission.CAMERA "});
    EXPECT_EQ(run.out, QStringLiteral("Permission already exists in AndroidManifest.xml\n"));

    // The content is no real image. It only has to be recognisable, since the assets step compares
    // the copied bytes.
    writeFileAtomically(scratch.filePath("logo.png"), "png bytes");
    run = quelvo({"tool", name, "assets", scratch.filePath("logo.png")});
    EXPECT_EQ(run.out, QStringLiteral("Assets uploaded successfully to assets folder\n"));
    EXPECT_EQ(fileBytes(file("assets/logo.png")), QByteArray("png bytes"));

    run = quelvo({"tool", name, "icon", scratch.filePath("logo.png")});
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("App icon changed successfully\n")))
        << run.err.toStdString();
    run = quelvo({"tool", name, "splash", scratch.filePath("logo.png"), "--color", "#2196f3"});
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("Splash screen created successfully\n")))
        << run.err.toStdString();
    // The right length and a leading "#", but G is not a hexadecimal digit, so a check of the
    // length alone would let it through.
    run = quelvo({"tool", name, "splash", scratch.filePath("logo.png"), "--color", "#12345G"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err,
              QStringLiteral("\n> Running Create Splash Screen...\n"
                             "Exception: Invalid color format: #12345G (expected #RRGGBB)\n"));
    EXPECT_EQ(quelvo({"tool", name, "unknown"}).exitCode, 2);
}

// A mistyped project name: every tool fails with the project check and creates nothing.
TEST_F(ToolchainCli, AMistypedProjectCreatesNothing)
{
    // The image has to exist, or the tools that take one could fail because of it and hide the
    // project check.
    writeFileAtomically(scratch.filePath("logo.png"), "png bytes");
    const QString typo = ProjectStore::projectPath(QStringLiteral("TYPO"));
    // "version" is listed twice because reading and setting report the error differently: only
    // setting prints a running line first.
    const QList<QStringList> tools{
        {"assets", scratch.filePath("logo.png")},
        {"permissions", "android.permission.CAMERA"},
        {"manual-permission", "android.permission.CAMERA"},
        {"version"},
        {"version", "--set", "2.0.0", "--build", "3"},
        {"app-name", "Typo"},
        {"package", "org.sample.typo"},
        {"icon", scratch.filePath("logo.png")},
        {"splash", scratch.filePath("logo.png"), "--color", "#2196f3"},
        {"signing", "--alias", "upload"},
    };
    for (const QStringList &tool : tools) {
        SCOPED_TRACE(tool.join(u' ').toStdString());
        // The password is long enough and plain ASCII, so signing cannot stop at its password
        // rules before it looks at the project.
        const CliRun run = quelvo(QStringList{"tool", "TYPO"} + tool, "secret-password\n");
        EXPECT_EQ(run.exitCode, 1);
        // Reading the version is no workspace operation: it has no running line.
        EXPECT_TRUE(
            run.err.endsWith(QStringLiteral("...\nException: Project directory does not exist: ") +
                             typo + u'\n') ||
            run.err ==
                QStringLiteral("Exception: Project directory does not exist: ") + typo + u'\n')
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        // Checked inside the loop, so that the trace names the tool that created the folder.
        EXPECT_FALSE(QFileInfo::exists(typo));
    }
    // The project check comes before any use of the SDK, for each of the tools in the table.
    EXPECT_TRUE(sdk.calls().isEmpty());
}

// `quelvo tool` finds every tool of the one list by its name and runs it under the list's label,
// the one the workspace's dialogs run it under.
TEST_F(ToolchainCli, EveryListedToolIsReachedByItsNameAndRunsUnderItsLabel)
{
    const QString image = scratch.filePath("logo.png");
    writeFileAtomically(image, "png bytes");
    // Complete arguments for each tool, since a usage error would end the run before the label is
    // printed. "version" gets its setting form because plain reading has no running line.
    const QHash<QString, QStringList> words{
        {"signing", {"--alias", "upload"}},
        {"version", {"--set", "2.0.0", "--build", "3"}},
        {"app-name", {"Typo"}},
        {"package", {"org.sample.typo"}},
        {"permissions", {"android.permission.CAMERA"}},
        {"manual-permission", {"android.permission.CAMERA"}},
        {"assets", {image}},
        {"icon", {image}},
        {"splash", {image, "--color", "#2196f3"}},
    };
    const QString typo = ProjectStore::projectPath(QStringLiteral("TYPO"));
    // Loops over the program's own list and not over the table above, so a newly added tool is
    // covered as soon as it is listed.
    for (const ProjectTool &tool : ProjectTools::all()) {
        SCOPED_TRACE(tool.cliName.toStdString());
        ASSERT_TRUE(words.contains(tool.cliName)) << "give the new tool its words here";
        const CliRun run =
            quelvo(QStringList{"tool", "TYPO", tool.cliName} + words.value(tool.cliName),
                   "secret-password\n");
        EXPECT_EQ(run.exitCode, 1);
        // Compares the entire error output. The test before this one accepts any text ahead of the
        // dots, so a wrong label would only show here.
        EXPECT_EQ(run.err,
                  QStringLiteral("\n> Running ") + tool.label +
                      QStringLiteral("...\nException: Project directory does not exist: ") + typo +
                      u'\n');
    }
}

} // namespace
