// Release signing with the JDK's real keytool on a starter project of the stand-in SDK.
#include "core/errors.h"
#include "core/files.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "toolchain/command_runner.h"
#include "toolchain/project_folder.h"
#include "toolchain/toolchain_service.h"
#include "tools/build_gradle_signing.h"
#include "tools/kotlin_gradle_signing.h"
#include "tools/release_signing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <span>

#include <gtest/gtest.h>

namespace {

using namespace BuildGradleSigning;

// Runs a program and returns its exit code, with both outputs joined into `output`.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    // The program is started directly with an argument list and no shell, so quotes, `$(...)` and
    // `%PATH%` in an argument reach it unchanged.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // Blocks the test for at most 120000 ms, which is two minutes.
    process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    // The exit code means nothing after a crash, so -1 stands for it and a comparison with 0
    // fails.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Restores PATH when the test ends.
struct PathGuard
{
    // PATH is read when the guard is constructed, so the guard has to exist before the test
    // changes PATH. The destructor then puts back the value found here.
    QByteArray saved = qgetenv("PATH");
    ~PathGuard() { qputenv("PATH", saved); }
};

// Adds the keytool check and a ready ReleaseSigning to a starter fixture. The fixture is a
// template parameter, so plain tests and tests run for each starter share this code.
template <typename Starter> class WithSigning : public Starter
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so a machine without a JDK reports
        // the tests as skipped and not as failed.
        if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
            GTEST_SKIP() << "keytool is not installed";
    }

    // Initialised after the base class and before SetUp, so the base must have its folder ready
    // once constructed. `this->` is needed because the base depends on the template parameter.
    const ReleaseSigning signing{ProjectFolder::check(this->folder)};
};

using ReleaseSigningTest = WithSigning<StarterProjectTest>;

// Runs its tests once with the Groovy starter and once with the Kotlin one. The expected script is
// built here by plain text replacement, independently of the code that does the real edit.
class ReleaseSigningOfEachStarter : public WithSigning<EachStarterTest>
{
protected:
    // The starter's app build script as the signing edit leaves it.
    QByteArray patchedStarterScript(QByteArray script) const
    {
        if (starter() == FlutterStarter::Groovy) {
            // The newline in front ties the match to an `android {` at the start of a line. The
            // loader lands directly above that line and the signing block directly below it.
            script.replace("\nandroid {\n", "\n" + keystoreLoaderBlock.toUtf8() + "android {\n" +
                                                signingConfigsBlock.toUtf8() + "\n");
            // The anchor runs from the end of the comment above the statement to the closing brace
            // below it, so another use of the debug config elsewhere in the script stays as it is.
            script.replace("works.\n            signingConfig signingConfigs.debug\n        }",
                           "works.\n            " + releaseStatement.toUtf8() + "\n        }");
            return script;
        }
        // The starter begins with its plugins block: the imports go before it.
        script.prepend("import java.util.Properties\nimport java.io.FileInputStream\n\n");
        // These blocks are named with their namespace because the using directive above brings in
        // BuildGradleSigning, whose Groovy blocks have the same names.
        script.replace("\nandroid {\n",
                       "\n" + KotlinGradleSigning::keystoreLoaderBlock.toUtf8() + "android {\n" +
                           KotlinGradleSigning::signingConfigsBlock.toUtf8() + "\n");
        // Same anchor as for Groovy, with the assignment and `getByName` of the Kotlin script. An
        // anchor that is not found leaves the text alone, and the comparison in the test then
        // fails.
        script.replace(
            "works.\n            signingConfig = signingConfigs.getByName(\"debug\")\n        }",
            "works.\n            " + KotlinGradleSigning::releaseStatement.toUtf8() +
                "\n        }");
        return script;
    }
};

INSTANTIATE_TEST_SUITE_P(Starters, ReleaseSigningOfEachStarter,
                         ::testing::Values(FlutterStarter::Groovy, FlutterStarter::Kotlin),
                         starterName);

// Follows one project through the whole feature: the first keystore, the files and the report it
// leaves, a second run over the result, and at last a release build that has to pick up the new
// key.
TEST_P(ReleaseSigningOfEachStarter, MakesAKeystoreKeyPropertiesAndPatchesTheBuildScript)
{
    // Quotes, separators, command substitution and a `%PATH%` reference would all be changed if
    // the alias passed through a shell. keytool would then not find the alias under this exact
    // text below.
    const QString alias = QStringLiteral("upload \"key\" & | ; $(id) `x` %PATH%");
    const QString password = QStringLiteral("s3cr3t \"pw\" & | ;");
    // Read before the run, because generateKeystore rewrites this file and the expected script is
    // derived from the untouched one.
    const QByteArray starterScript = fileBytes(file(buildScript()));
    ASSERT_FALSE(starterScript.isEmpty());
    // Only the starter's own script is there.
    EXPECT_NE(QFileInfo::exists(file("android/app/build.gradle")),
              QFileInfo::exists(file("android/app/build.gradle.kts")));

    const QString report = await(signing.generateKeystore(alias, password));

    // keytool opens the keystore with the password and finds the alias in it.
    QString listing;
    EXPECT_EQ(runProgram(QStringLiteral("keytool"),
                         {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                          "-storepass", password, "-alias", alias},
                         &listing),
              0)
        << listing.toStdString();
    // keytool lists a key pair as PrivateKeyEntry and a bare certificate under another name, so
    // this shows that the entry can sign.
    EXPECT_TRUE(listing.contains(QStringLiteral("PrivateKeyEntry"))) << listing.toStdString();

    // Neither value has a backslash, a leading blank or a character outside ASCII, so both stand
    // in the file exactly as given. Values that need escaping are covered by
    // KeyPropertiesReadBackByJavaAsWritten.
    EXPECT_EQ(fileBytes(file("android/key.properties")),
              ("storePassword=" + password + "\nkeyPassword=" + password + "\nkeyAlias=" + alias +
               "\nstoreFile=upload-keystore.jks\n")
                  .toUtf8());
    // The file holds the password as plain text. The mask leaves just the read bits of group and
    // others, and comparing with an empty set requires both to be off.
    EXPECT_EQ(QFileInfo(file("android/key.properties")).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // The starter script: loader before android {, signing block opening it, release line
    // instead of the debug statement.
    const QByteArray expected = patchedStarterScript(starterScript);
    // With Groovy this catches a starter whose text has no anchor left, since the helper would
    // return it unchanged. With Kotlin the prepended imports make the two differ anyway, and the
    // comparison below does that work.
    ASSERT_NE(expected, starterScript);
    // Compared as std::string so that a failure prints the scripts as readable text.
    EXPECT_EQ(fileBytes(file(buildScript())).toStdString(), expected.toStdString());

    // Taken now, because the second run below replaces the keystore and its size may differ.
    const qint64 size = QFileInfo(file("android/app/upload-keystore.jks")).size();
    const QString command = QStringLiteral("Command: keytool -genkeypair -v -keystore ");
    ASSERT_TRUE(report.startsWith(command)) << report.toStdString();
    // The shown command has the mask in both password places, and nothing but the mask between the
    // options.
    EXPECT_TRUE(report.contains(QStringLiteral(" -storepass ") + CommandRunner::mask() +
                                QStringLiteral(" -keypass ") + CommandRunner::mask() +
                                QStringLiteral(" -dname ")));
    // The summary names the script by its file name, so the same text covers build.gradle and
    // build.gradle.kts. The list of files gives paths in the platform's own notation.
    const QString tail =
        QStringLiteral("\n\nKeystore Configuration Complete:\n✓ Keystore created successfully (") +
        QString::number(size) +
        QStringLiteral(" bytes)\n✓ key.properties file created\n"
                       "✓ ") +
        QFileInfo(buildScript()).fileName() +
        QStringLiteral(" updated with signing configuration\n\n"
                       "Files created/modified:\n- ") +
        native("android/app/upload-keystore.jks") + QStringLiteral("\n- ") +
        native("android/key.properties") + QStringLiteral("\n- ") + native(buildScript()) +
        QStringLiteral("\n\nYour app is now configured for release signing. You can build a signed "
                       "APK using:\n"
                       "flutter build apk --release");
    // Start and end are checked separately because keytool's own output may stand between them,
    // and its wording is not fixed here.
    EXPECT_TRUE(report.endsWith(tail)) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("s3cr3t")));

    // Again: a new keystore, the same report, and the script keeps one of each piece.
    const QString again =
        await(signing.generateKeystore(alias, QStringLiteral("another-password")));
    // The comparison starts at " bytes)", which leaves out the number before it: the new keystore
    // need not have the size of the first.
    EXPECT_TRUE(again.endsWith(tail.sliced(tail.indexOf(QStringLiteral(" bytes)\n")))))
        << again.toStdString();
    // `expected` holds one loader, one signing block and one release line, so a second run that
    // added any of them again would differ from it.
    EXPECT_EQ(fileBytes(file(buildScript())).toStdString(), expected.toStdString());
    // The new password opens the store, which shows that the second run replaced the keystore and
    // did not keep the old one in its place.
    EXPECT_EQ(runProgram(QStringLiteral("keytool"),
                         {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                          "-storepass", "another-password"}),
              0);

    // The stand-in build reads the script as Gradle would (for Kotlin: imports before every
    // statement, the loader's classes imported) and signs with the release key.
    await(ToolchainService(ProjectFolder::check(folder)).build(QStringLiteral("apk")));
    EXPECT_TRUE(fileBytes(file("build/app/outputs/apk/release/app-release.apk"))
                    .contains("signed with the release key"));
}

TEST_F(ReleaseSigningTest, ChecksInOrder)
{
    // The password is valid here, so the empty alias alone causes the refusal.
    EXPECT_EQ(failureMessageOf(signing.generateKeystore(QString(), QStringLiteral("123456"))),
              QStringLiteral("Alias and password cannot be empty"));
    // An empty password is also shorter than six characters. Getting this message and not the one
    // about length shows that emptiness is checked first.
    EXPECT_EQ(failureMessageOf(signing.generateKeystore(QStringLiteral("a"), QString())),
              QStringLiteral("Alias and password cannot be empty"));
    // Five characters, one below the limit; the next call but one passes with six.
    EXPECT_EQ(
        failureMessageOf(signing.generateKeystore(QStringLiteral("a"), QStringLiteral("12345"))),
        QStringLiteral("Password must be at least 6 characters long"));
    // The refusals above must come before anything is written. This has to stand before the next
    // call, which does create the keystore.
    EXPECT_FALSE(QFileInfo::exists(file("android/app/upload-keystore.jks")));
    // Six characters are enough although the dialog's hint says eight; blanks are kept.
    EXPECT_EQ(
        failureMessageOf(signing.generateKeystore(QStringLiteral("a"), QStringLiteral("      "))),
        QString());

    {
        PathGuard guard;
        // PATH is replaced and not extended, so the JDK's keytool can no longer be found through
        // it. The credentials are valid, which leaves the missing program as the reason to refuse.
        qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR));
        EXPECT_EQ(
            failureMessageOf(
                signing.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
            QStringLiteral("keytool is not available. Ensure JDK is installed and added to PATH."));
    }
}

TEST_F(ReleaseSigningTest, APasswordKeytoolCannotTakeIsRefusedBeforeItRuns)
{
    // OpenJDK 17's keytool generates the key, then fails storing it: "Password is not ASCII".
    const QString refused = QStringLiteral(
        "Password must use only printable ASCII characters (letters, digits, spaces and "
        "punctuation): keytool refuses any other");
    // A letter outside ASCII, a control character, wide characters and a no-break space that looks
    // like an ordinary one. Each password has six characters or more, so the length check cannot
    // answer in place of this one.
    for (const QString &password :
         {QStringLiteral("pässword"), QStringLiteral("pass\tword"), QStringLiteral("密码密码密码"),
          QStringLiteral("secret\u00a0")}) {
        EXPECT_EQ(failureMessageOf(signing.generateKeystore(QStringLiteral("upload"), password)),
                  refused);
        // The static check gives the same text without starting a generation, so a caller can ask
        // for the problem beforehand.
        EXPECT_EQ(ReleaseSigning::credentialsProblem(QStringLiteral("upload"), password), refused);
    }
    // Had keytool run and failed late, or had the password been written first, one of these files
    // could be left over.
    EXPECT_FALSE(QFileInfo::exists(file("android/app/upload-keystore.jks")));
    EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));
    // Any alias is fine, and every printable ASCII character in a password.
    QString printable;
    // The accepted range, from space (0x20) to tilde (0x7e), is 95 characters and includes quotes,
    // backslash and the shell's special characters.
    for (char16_t c = 0x20; c <= 0x7e; ++c)
        printable += QChar(c);
    // No value means no problem. The alias mixes an umlaut, a currency sign and an emoji to show
    // that the ASCII rule applies to the password and not to the alias.
    EXPECT_EQ(ReleaseSigning::credentialsProblem(QStringLiteral("ä€😀"), printable), std::nullopt);
}

TEST_F(ReleaseSigningTest, KeytoolsOwnReasonIsShown)
{
    // A folder where the keystore goes: the real keytool cannot write it and says why on its
    // standard output, while its standard error holds only progress.
    QDir().mkpath(file("android/app/upload-keystore.jks"));
    const QString message = failureMessageOf(
        signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("secret12")));
    // The reason comes first in the message even though keytool writes it to standard output,
    // where a failing program's reason is easily missed.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to generate keystore: keytool error: ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("upload-keystore.jks")));
    EXPECT_TRUE(message.contains(QStringLiteral("\nCommand: keytool -genkeypair")));
    EXPECT_FALSE(message.contains(QStringLiteral("secret12")));
    // The folder that was in the keystore's place is still there after the failure, and no
    // password file was left beside it.
    EXPECT_TRUE(QFileInfo(file("android/app/upload-keystore.jks")).isDir());
    EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));
}

TEST_F(ReleaseSigningTest, ASigningOfTheProjectsOwnIsReplacedOnlyWhenConfirmed)
{
    // The release build type signs with a configuration reading a file of its own.
    const QString script = file("android/app/build.gradle");
    // The script is edited as text to give it a signing of its own: first a config named `store`
    // with its loader, then the release build type pointed at that config.
    QString text = readUtf8File(script);
    text.replace(
        QStringLiteral("android {\n"),
        QStringLiteral("def props = new Properties()\n"
                       "props.load(new FileInputStream(file('../fastlane/keys.properties')))\n"
                       "android {\n    signingConfigs {\n        store {\n"
                       "            storeFile file(props['file'])\n        }\n    }\n"));
    text.replace(QStringLiteral("signingConfig signingConfigs.debug"),
                 QStringLiteral("signingConfig signingConfigs.store"));
    writeUtf8FileAtomically(script, text);
    // The script's path is relative to android/app, so `../fastlane/keys.properties` has to come
    // out as android/fastlane/keys.properties, seen from the project folder.
    const QString existing =
        QStringLiteral(
            "This project already signs its release builds with the signing config 'store' from ") +
        QDir::toNativeSeparators(QStringLiteral("android/fastlane/keys.properties"));
    // The test does not create the properties file, so the config and its source are found from
    // the script's text.
    EXPECT_EQ(ReleaseSigning::existingSigning(folder), existing);

    // Without the third argument the call has no confirmation and must refuse, although alias and
    // password are valid.
    const QString refusal = failureMessageOf(
        signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("secret12")));
    EXPECT_TRUE(refusal.startsWith(existing + QStringLiteral(". Nothing was changed")))
        << refusal.toStdString();
    // The refusal also tells the user which option confirms the replacement.
    EXPECT_TRUE(refusal.contains(QStringLiteral("--replace-signing")));
    // Compared with the edited text, not the starter's: a refused run leaves the script exactly as
    // it found it.
    EXPECT_EQ(readUtf8File(script), text);
    EXPECT_FALSE(QFileInfo::exists(file("android/app/upload-keystore.jks")));
    EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));

    // The third argument confirms the replacement; alias and password are the same as in the
    // refused call.
    const QString report =
        await(signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("secret12"), true));
    EXPECT_TRUE(
        report.contains(QStringLiteral("✓ build.gradle updated with signing configuration")));
    const QString patched = readUtf8File(script);
    // Theirs stays; the release build type names the new one.
    EXPECT_TRUE(patched.contains(
        QStringLiteral("        store {\n            storeFile file(props['file'])\n        }\n")));
    EXPECT_TRUE(
        patched.contains(QStringLiteral("            signingConfig signingConfigs.release\n")));
    // The config block may stay, but nothing may sign with it any more, or the release build type
    // would have two competing statements.
    EXPECT_FALSE(patched.contains(QStringLiteral("signingConfig signingConfigs.store")));
    // Signing set up by this code does not count as the project's own, so running it again needs
    // no confirmation.
    EXPECT_EQ(ReleaseSigning::existingSigning(folder), std::nullopt);
}

TEST_F(ReleaseSigningTest, AProjectThatCannotBePatchedGetsNoPasswordFile)
{
    const QString notFound =
        QStringLiteral("Failed to generate keystore: Exception: build.gradle file not found. This "
                       "may not be a valid Flutter Android project.");
    const QString noAndroidBlock = QStringLiteral(
        "Failed to generate keystore: Exception: Could not find android block in build.gradle");
    // One way in which a project cannot be patched, with the exact message it must give.
    struct Case
    {
        // Used as the trace text and, with underscores for spaces, as the name of the case's
        // project: "no android folder" becomes "no_android_folder".
        const char *name;
        // Damages a complete starter project just before the run.
        std::function<void(const StarterProject &)> prepare;
        QString failure;
    };
    const Case cases[] = {
        {"no android folder",
         [](const StarterProject &p) { QDir(p.file("android")).removeRecursively(); }, notFound},
        {"neither build script",
         [](const StarterProject &p) { QFile::remove(p.file("android/app/build.gradle")); },
         notFound},
        {"a build script without an android block",
         [](const StarterProject &p) {
             writeFileAtomically(p.file("android/app/build.gradle"), "plugins {\n}\n");
         },
         noAndroidBlock},
        {"a Kotlin build script without an android block",
         [](const StarterProject &p) {
             // The starter has a Groovy script, which must go first so that the Kotlin one is the
             // only build script left.
             QFile::remove(p.file("android/app/build.gradle"));
             writeFileAtomically(p.file("android/app/build.gradle.kts"), "plugins {\n}\n");
         },
         noAndroidBlock + QStringLiteral(".kts")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A project for each case, so the damage done by one does not reach the next.
        const StarterProject other(QString::fromUtf8(c.name).replace(u' ', u'_'));
        // The folder is checked while the project is still complete; the damage comes after, so
        // the failure has to come from generateKeystore.
        const ReleaseSigning otherSigning(ProjectFolder::check(other.folder()));
        c.prepare(other);
        // Both scripts are read after the damage and before the run. This is the state the project
        // must still have at the end.
        const QByteArray gradle = fileBytes(other.file("android/app/build.gradle"));
        const QByteArray kotlin = fileBytes(other.file("android/app/build.gradle.kts"));
        EXPECT_EQ(failureMessageOf(
                      otherSigning.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
                  c.failure);
        EXPECT_FALSE(QFileInfo::exists(other.file("android/app/upload-keystore.jks")));
        EXPECT_FALSE(QFileInfo::exists(other.file("android/key.properties")));
        EXPECT_EQ(fileBytes(other.file("android/app/build.gradle")), gradle);
        EXPECT_EQ(fileBytes(other.file("android/app/build.gradle.kts")), kotlin);
    }
}

TEST_F(ReleaseSigningTest, AnEarlierKeystoreStaysWhenTheScriptCannotBePatched)
{
    // Plain text is enough for a keystore here, since the test just compares its bytes afterwards.
    writeFileAtomically(file("android/app/upload-keystore.jks"), "earlier key");
    writeFileAtomically(file("android/app/build.gradle"), "plugins {\n}\n");
    EXPECT_EQ(
        failureMessageOf(signing.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
        QStringLiteral("Failed to generate keystore: Exception: Could not find android block in "
                       "build.gradle"));
    EXPECT_EQ(fileBytes(file("android/app/upload-keystore.jks")), QByteArray("earlier key"));
}

// The earlier keystores beside the keystore, by name.
QStringList keptKeystores(const QString &appFolder)
{
    // The pattern needs a part between two dots, so upload-keystore.jks itself does not match,
    // while upload-keystore.X.jks does.
    return QDir(appFolder).entryList({QStringLiteral("upload-keystore.*.jks")}, QDir::Files,
                                     QDir::Name);
}

QString keptLine(const QString &name)
{
    return QStringLiteral("The previous keystore was kept as ") +
           QDir::toNativeSeparators(QStringLiteral("android/app/") + name);
}

TEST_F(ReleaseSigningTest, ASecondKeystoreKeepsTheFirstUnderTheTimeItWasReplaced)
{
    // There is nothing to keep on the first run, so the report must not mention a previous
    // keystore.
    const QString first =
        await(signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("first-pass")));
    EXPECT_FALSE(first.contains(QStringLiteral("previous keystore"))) << first.toStdString();
    const QByteArray firstKey = fileBytes(file("android/app/upload-keystore.jks"));

    // Taken in whole seconds like the stamp in the file name. With milliseconds, a stamp cut down
    // to its second could seem to lie before the start.
    const qint64 before = QDateTime::currentDateTime().toSecsSinceEpoch();
    const QString second =
        await(signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("second-pass")));
    const qint64 after = QDateTime::currentDateTime().toSecsSinceEpoch();

    const QStringList kept = keptKeystores(file("android/app"));
    // Stops the test here if nothing was kept, because the lines below read the first entry.
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    // upload-keystore.YYYYMMDD-HHMMSS.jks, local time.
    const QString prefix = QStringLiteral("upload-keystore.");
    // 15 characters: eight for the date, one hyphen and six for the time.
    const QString stamp = kept[0].mid(prefix.size(), 15);
    // Rebuilding the name from its parts shows that nothing follows the stamp, such as the -2
    // added when a name is taken.
    EXPECT_EQ(kept[0], prefix + stamp + QStringLiteral(".jks"));
    // Read as local time, the same way the name is written, so it can be compared with the two
    // times taken around the run.
    const QDateTime at = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd-HHmmss"));
    ASSERT_TRUE(at.isValid()) << stamp.toStdString();
    EXPECT_GE(at.toSecsSinceEpoch(), before);
    EXPECT_LE(at.toSecsSinceEpoch(), after);

    EXPECT_EQ(fileBytes(file("android/app/" + kept[0])), firstKey);
    // The kept file is still a working keystore under its old password, so apps signed with the
    // first key can still be updated.
    EXPECT_EQ(
        runProgram(QStringLiteral("keytool"), {"-list", "-keystore", file("android/app/" + kept[0]),
                                               "-storepass", "first-pass", "-alias", "upload"}),
        0);
    // The first key.properties is kept too: it names the first key and its password.
    const QStringList keptProperties =
        QDir(file("android")).entryList({QStringLiteral("key.properties.*")}, QDir::Files);
    ASSERT_EQ(keptProperties.size(), 1);
    EXPECT_TRUE(fileBytes(file("android/" + keptProperties[0])).contains("first-pass"));
    // The notes on both kept files form a block of their own, with a blank line before and after,
    // between keytool's part and the summary.
    EXPECT_TRUE(second.contains(QStringLiteral("\n\n") + keptLine(kept[0]) +
                                QStringLiteral("\nThe previous key.properties was kept as ") +
                                QDir::toNativeSeparators("android/" + keptProperties[0]) +
                                QStringLiteral("\n\nKeystore Configuration Complete:\n")))
        << second.toStdString();

    // key.properties names the new key, which opens with the new password.
    EXPECT_EQ(fileBytes(file("android/key.properties")),
              QByteArray("storePassword=second-pass\nkeyPassword=second-pass\nkeyAlias=upload\n"
                         "storeFile=upload-keystore.jks\n"));
    EXPECT_NE(fileBytes(file("android/app/upload-keystore.jks")), firstKey);
    EXPECT_EQ(runProgram(QStringLiteral("keytool"),
                         {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                          "-storepass", "second-pass", "-alias", "upload"}),
              0);
}

// Passwords that are also words of our own texts: only the passwords themselves are masked.
const char *const kWordlikePasswords[] = {"release", "Flutter", "apk --release", "keystore",
                                          "Command", "keytool", "generate",      "signingConfigs"};

QString shownCommand(const QString &keystore, const QString &alias)
{
    // The command as it is shown to the user, with -storepass and -keypass followed by the mask.
    // What keytool really receives differs: ThePasswordStaysOutOfKeytoolsArguments checks that.
    // The alias is inserted as it is, so the callers pass a plain word.
    return QStringLiteral("keytool -genkeypair -v -keystore ") + keystore +
           QStringLiteral(" -alias ") + alias +
           QStringLiteral(" -keyalg RSA -keysize 2048 -validity 10000 -storepass ") +
           CommandRunner::mask() + QStringLiteral(" -keypass ") + CommandRunner::mask() +
           QStringLiteral(" -dname \"CN=Flutter Developer, OU=Development, O=Flutter Company, "
                          "L=City, S=State, C=US\"");
}

TEST_F(ReleaseSigningTest, PasswordsLikeOurOwnWordsLeaveTheReportIntact)
{
    const QString keystore = native("android/app/upload-keystore.jks");
    // The real keytool is slow: the first few words are enough here.
    for (const char *word : std::span(kWordlikePasswords).first(4)) {
        // With "release" as the password, masking by replacement over the whole report would also
        // spoil "release signing" and "flutter build apk --release". The report must be complete
        // in spite of that.
        const QString password = QString::fromUtf8(word);
        SCOPED_TRACE(word);
        const QString report = await(signing.generateKeystore(QStringLiteral("upload"), password));
        // The line break at the end makes sure that the command ends there with nothing added.
        ASSERT_TRUE(report.startsWith(QStringLiteral("Command: ") +
                                      shownCommand(keystore, QStringLiteral("upload")) + u'\n'))
            << report.toStdString();
        // Each round makes a new keystore in the same project, so the size is read again. From the
        // second round on, notes on kept files stand between the start and the end checked here.
        const qint64 size = QFileInfo(file("android/app/upload-keystore.jks")).size();
        EXPECT_TRUE(report.endsWith(
            QStringLiteral(
                "\n\nKeystore Configuration Complete:\n✓ Keystore created successfully (") +
            QString::number(size) +
            QStringLiteral(" bytes)\n✓ key.properties file created\n✓ build.gradle updated with "
                           "signing configuration\n\n"
                           "Files created/modified:\n- ") +
            keystore + QStringLiteral("\n- ") + native("android/key.properties") +
            QStringLiteral("\n- ") + native("android/app/build.gradle") +
            QStringLiteral("\n\nYour app is now configured for release signing. You can build a "
                           "signed APK using:\n"
                           "flutter build apk --release")))
            << report.toStdString();
        // keytool took the password from its environment.
        EXPECT_EQ(runProgram(QStringLiteral("keytool"),
                             {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                              "-storepass", password, "-alias", "upload"}),
                  0);
    }
}

// A stand-in keytool on the PATH: answers -help, writes its arguments one a line to args.txt, and
// the value of the variable named after -storepass:env to stored.txt; then either creates the
// keystore or fails, repeating that value. As the real one does, it writes its progress to
// standard error and its reason to standard output (sun/security/tools/keytool/Main.java:
// System.out.println(rb.getString("keytool.error.") + e); checked against OpenJDK 17's keytool).
class StandInKeytool
{
public:
    // With `fail` the script ends with exit code 1 and creates no keystore. In both cases it
    // repeats the password on standard output, which gives the masking something to hide.
    explicit StandInKeytool(bool fail)
    {
        // The -help call leaves before args.txt is emptied, so the file describes the generation
        // alone. `previous` holds the argument before the current one, which tells whose value
        // this is. If the argument after -storepass:env is NAME, eval runs `stored=${NAME}` and so
        // reads that variable from the script's environment.
        const QString script =
            QStringLiteral("#!/bin/sh\n"
                           "[ \"$1\" = -help ] && exit 0\n"
                           "dir=$(dirname \"$0\")\n"
                           ": >\"$dir/args.txt\"\n"
                           "previous=; keystore=; stored=\n"
                           "for a in \"$@\"; do\n"
                           "  printf '%s\\n' \"$a\" >>\"$dir/args.txt\"\n"
                           "  [ \"$previous\" = -keystore ] && keystore=$a\n"
                           "  [ \"$previous\" = -storepass:env ] && eval \"stored=\\${$a}\"\n"
                           "  previous=$a\n"
                           "done\n"
                           "printf '%s' \"$stored\" >\"$dir/stored.txt\"\n") +
            (fail
                 ? QStringLiteral("echo 'Generating 2,048 bit RSA key pair' >&2\n"
                                  "echo \"keytool error: the password $stored is wrong\"\nexit 1\n")
                 : QStringLiteral("echo \"Generating for $stored\"\nprintf key >\"$keystore\"\n"));
        writeFileAtomically(m_dir.filePath("keytool"), script.toUtf8());
        // The file needs the owner's execute bit to be found and started as a program.
        QFile::setPermissions(m_dir.filePath("keytool"), QFileDevice::ReadOwner |
                                                             QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner);
        // Put in front of the old PATH, so this keytool is found before the JDK's while the script
        // can still find tools such as dirname.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path.saved);
    }

    QStringList arguments() const
    {
        // The script ends each argument with a line break, and skipping empty parts drops the
        // piece after the last one. An empty argument would vanish too and show up as a wrong
        // count.
        return QString::fromUtf8(fileBytes(m_dir.filePath("args.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // The script writes the value without a line break, so it can be compared with the password
    // directly.
    QString stored() const { return QString::fromUtf8(fileBytes(m_dir.filePath("stored.txt"))); }

private:
    // Declared first, so PATH is saved before the constructor body changes it. Members are
    // destroyed in reverse order, which removes the folder first and then restores PATH.
    PathGuard m_path;
    QTemporaryDir m_dir;
};

TEST_F(ReleaseSigningTest, ThePasswordStaysOutOfKeytoolsArguments)
{
    StandInKeytool keytool(false);
    const QString password = QStringLiteral("hunter2-secret");
    const QString report = await(signing.generateKeystore(QStringLiteral("upload"), password));
    // The variable held the exact password, so keytool can do its work although its arguments do
    // not contain it.
    EXPECT_EQ(keytool.stored(), password);
    const QStringList arguments = keytool.arguments();
    // The count makes the fixed positions below valid. Counting from 0, the keystore path is at 3,
    // the alias at 5, the two password options at 12 and 14, their variable names at 13 and 15,
    // and the -dname value at 17.
    ASSERT_EQ(arguments.size(), 18) << arguments.join(u' ').toStdString();
    EXPECT_EQ(arguments.at(12), QStringLiteral("-storepass:env"));
    EXPECT_EQ(arguments.at(14), QStringLiteral("-keypass:env"));
    // Both options name the same variable, so the store and the key get the same password.
    EXPECT_EQ(arguments.at(15), arguments.at(13));
    // A running program's arguments can be read from the system's process list, so no part of the
    // password may be in any of them.
    for (const QString &argument : arguments)
        EXPECT_FALSE(argument.contains(QStringLiteral("hunter2"))) << argument.toStdString();
    // The report shows the line as it reads, and keytool's own words with the password masked.
    EXPECT_TRUE(report.startsWith(
        QStringLiteral("Command: ") +
        shownCommand(native("android/app/upload-keystore.jks"), QStringLiteral("upload")) +
        QStringLiteral("\nStdout:\nGenerating for ") + CommandRunner::mask() +
        QStringLiteral("\n\n")))
        << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("hunter2")));
}

TEST_F(ReleaseSigningTest, AFailureMasksThePasswordOnlyWhereKeytoolWroteIt)
{
    StandInKeytool keytool(true);
    for (const char *word : kWordlikePasswords) {
        const QString password = QString::fromUtf8(word);
        SCOPED_TRACE(word);
        const QString message =
            failureMessageOf(signing.generateKeystore(QStringLiteral("alias"), password));
        QString reason =
            QStringLiteral("keytool error: the password ") + password + QStringLiteral(" is wrong");
        // Each occurrence in keytool's text is masked, even one that is keytool's own word: with
        // the password "keytool", both the first word and the quoted password become the mask.
        // "Command: keytool" below is our own text and must stay readable.
        reason.replace(password, CommandRunner::mask());
        // keytool's reason first, then the command with its progress and output.
        EXPECT_EQ(
            message.toStdString(),
            (QStringLiteral("Failed to generate keystore: ") + reason +
             QStringLiteral("\nCommand: ") +
             shownCommand(native("android/app/upload-keystore.jks"), QStringLiteral("alias")) +
             QStringLiteral("\nExit code: 1\nStderr: Generating 2,048 bit RSA key pair\n\n"
                            "Output:\n") +
             reason + u'\n')
                .toStdString());
        EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));
    }
}

TEST_F(ReleaseSigningTest, AFailingKeyGenerationNeverShowsThePassword)
{
    // A keytool that answers -help but fails the generation, repeating its arguments.
    QTemporaryDir tools;
    // `$*` joins all the arguments into the error line, so a password passed as an argument would
    // appear in the reason and in the output.
    const QString fake = tools.filePath("keytool");
    writeFileAtomically(
        fake, "#!/bin/sh\n[ \"$1\" = -help ] && exit 0\necho \"keytool error: $*\"\nexit 1\n");
    QFile::setPermissions(fake,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Made before PATH is changed, since it saves the value it finds, and that value is also used
    // to build the new one.
    PathGuard guard;
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + guard.saved);

    const QString message = failureMessageOf(
        signing.generateKeystore(QStringLiteral("alias"), QStringLiteral("hunter2-secret")));
    // The reason repeats the arguments as keytool received them, starting with -genkeypair, while
    // the command further down is the one made for display.
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Failed to generate keystore: keytool error: -genkeypair -v -keystore ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\nCommand: keytool -genkeypair -v -keystore ")));
    EXPECT_TRUE(message.contains(QStringLiteral("\nExit code: 1\n")));
    EXPECT_FALSE(message.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));
}

// A keytool on the PATH for the life of the object that answers -help and runs `generation`
// for everything else ($4 is the keystore's path).
class ScriptedKeytool
{
public:
    // The text is the shell code that runs after the -help check. The arguments begin with
    // -genkeypair -v -keystore, so the fourth one, $4, is the path to write.
    explicit ScriptedKeytool(const QByteArray &generation)
    {
        const QString path = m_dir.filePath("keytool");
        writeFileAtomically(path, "#!/bin/sh\n[ \"$1\" = -help ] && exit 0\n" + generation);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path.saved);
    }

private:
    PathGuard m_path;
    QTemporaryDir m_dir;
};

TEST_F(ReleaseSigningTest, AFailedGenerationPutsTheEarlierFilesBack)
{
    struct Case
    {
        const char *name;
        // Shell lines for ScriptedKeytool, run in place of a real generation.
        QByteArray keytool;
        std::function<void(const StarterProject &)> prepare;
        // Just the start is compared, because the rest holds paths or the system's own words.
        QString failureStart;
    };
    const auto nothing = [](const StarterProject &) {};
    const Case cases[] = {
        {"keytool fails and writes nothing", "echo 'keytool error: no space'\nexit 1\n", nothing,
         QStringLiteral("Failed to generate keystore: keytool error: no space\nCommand: keytool ")},
        {"keytool writes no keystore and succeeds", "exit 0\n", nothing,
         QStringLiteral(
             "Failed to generate keystore: Exception: Keystore file was not created successfully")},
        {"keytool leaves half a keystore and fails",
         "printf half >\"$4\"\necho 'keytool error: no space'\nexit 1\n", nothing,
         QStringLiteral("Failed to generate keystore: keytool error: no space\nCommand: keytool ")},
        {"key.properties cannot be written", "printf new >\"$4\"\n",
         [](const StarterProject &p) { QDir().mkpath(p.file("android/key.properties")); },
         QStringLiteral("Failed to generate keystore: FileSystemException: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Dots are removed as well as spaces replaced: "key.properties cannot be written" becomes
        // "keyproperties_cannot_be_written".
        const StarterProject other(QString::fromUtf8(c.name).replace(u' ', u'_').remove(u'.'));
        const ReleaseSigning otherSigning(ProjectFolder::check(other.folder()));
        writeFileAtomically(other.file("android/app/upload-keystore.jks"), "earlier key");
        c.prepare(other);
        // In the last case a folder takes the place of key.properties, so that writing the file
        // fails. There is then no earlier file to create or to compare.
        const bool keyProperties = !QFileInfo(other.file("android/key.properties")).isDir();
        if (keyProperties)
            writeFileAtomically(other.file("android/key.properties"),
                                "storeFile=upload-keystore.jks\n");
        const QByteArray script = fileBytes(other.file(QStringLiteral("android/app/build.gradle")));
        // Lives for one round of the loop, so PATH is restored before the next case sets up its
        // own keytool.
        const ScriptedKeytool keytool(c.keytool);

        const QString message = failureMessageOf(
            otherSigning.generateKeystore(QStringLiteral("a"), QStringLiteral("123456")));

        // The failure itself must be the one reported, with the restoring of the files not
        // covering it up.
        EXPECT_TRUE(message.startsWith(c.failureStart)) << message.toStdString();
        // The project is as it was: the earlier key and its key.properties in their places.
        EXPECT_EQ(fileBytes(other.file("android/app/upload-keystore.jks")), "earlier key");
        if (keyProperties) {
            EXPECT_EQ(fileBytes(other.file("android/key.properties")),
                      "storeFile=upload-keystore.jks\n");
        }
        EXPECT_EQ(fileBytes(other.file(QStringLiteral("android/app/build.gradle"))), script);
        // The earlier keystore must be back under its own name with no dated copy left beside it.
        // The same holds for key.properties below.
        EXPECT_TRUE(keptKeystores(other.file("android/app")).isEmpty());
        EXPECT_TRUE(QDir(other.file("android"))
                        .entryList({QStringLiteral("key.properties.*")}, QDir::Files)
                        .isEmpty());
        // Nothing is kept under another name after a failure, so the message must not claim it.
        EXPECT_FALSE(message.contains(QStringLiteral("previous keystore")));
    }
}

TEST_F(ReleaseSigningTest, AKeptKeystoreNeverReplacesAnotherFile)
{
    StandInKeytool keytool(false);
    writeFileAtomically(file("android/app/upload-keystore.jks"), "earlier key");
    // Every name of the coming ten seconds is taken, each file holding its own name.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // The second in which the run will move the keystore is not known beforehand, so the stamps
    // from now to nine seconds later are all used up.
    for (int second = 0; second < 10; ++second) {
        const QString stamp = now.addSecs(second).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        taken << QStringLiteral("upload-keystore.") + stamp + QStringLiteral(".jks");
        writeFileAtomically(file("android/app/" + taken.last()), taken.last().toUtf8());
    }

    const QString report =
        await(signing.generateKeystore(QStringLiteral("upload"), QStringLiteral("123456")));

    for (const QString &name : taken)
        EXPECT_EQ(fileBytes(file("android/app/" + name)), name.toUtf8());
    QStringList kept = keptKeystores(file("android/app"));
    // What is left after removing the names made above is the file this run has kept.
    for (const QString &name : taken)
        kept.removeOne(name);
    ASSERT_EQ(kept.size(), 1) << kept.join(u' ').toStdString();
    // The kept name must be a taken one with -2 before the extension. Cutting the six characters
    // of "-2.jks" and adding ".jks" again has to give a name from the list.
    EXPECT_TRUE(
        taken.contains(kept[0].chopped(QStringLiteral("-2.jks").size()) + QStringLiteral(".jks")))
        << kept[0].toStdString();
    EXPECT_EQ(fileBytes(file("android/app/" + kept[0])), QByteArray("earlier key"));
    EXPECT_EQ(fileBytes(file("android/app/upload-keystore.jks")), QByteArray("key"));
    EXPECT_TRUE(report.contains(keptLine(kept[0]))) << report.toStdString();
}

TEST_F(ReleaseSigningTest, KeyPropertiesReadBackByJavaAsWritten)
{
    // The keytool on the PATH may be a link. The canonical path follows it to the JDK's own
    // folder, where java lies beside it.
    const QString javaHome =
        QFileInfo(QStandardPaths::findExecutable(QStringLiteral("keytool"))).canonicalPath();
    const QString java = QDir(javaHome).filePath(QStringLiteral("java"));
    if (!QFileInfo(java).isExecutable())
        GTEST_SKIP() << "no java beside keytool";
    // What Gradle's keystoreProperties.load(new FileInputStream(...)) reads.
    QTemporaryDir dir;
    // The program prints each value as decimal character codes, so the result does not depend on
    // the encoding of the output. A missing key makes getProperty return null, which ends the
    // program with an exception and a nonzero exit code.
    writeFileAtomically(
        dir.filePath("Read.java"),
        "import java.io.*; import java.util.*;\n"
        "public class Read { public static void main(String[] a) throws Exception {\n"
        "  Properties p = new Properties(); p.load(new FileInputStream(a[0]));\n"
        "  for (String k : new String[]{\"storePassword\", \"keyPassword\", \"keyAlias\", "
        "\"storeFile\"}) {\n"
        "    StringBuilder b = new StringBuilder(); for (char c : p.getProperty(k).toCharArray()) "
        "b.append((int) c).append(',');\n"
        "    System.out.println(k + '=' + b); } } }\n");
    // keytool's PKCS12 store takes printable ASCII passwords only; the alias may be any text.
    const QString password = QStringLiteral("  pa\\ss wo#rd!= ");
    // Each part would be lost or changed if written as it is: Properties.load drops leading
    // blanks, treats a backslash as an escape and reads bytes as Latin-1, which has no room for
    // the euro sign or the emoji.
    const QString alias = QStringLiteral(" ali\\as#!=: ä€😀 ");
    await(signing.generateKeystore(alias, password));

    QString output;
    ASSERT_EQ(
        runProgram(java, {dir.filePath("Read.java"), file("android/key.properties")}, &output), 0)
        << output.toStdString();
    // QChar and Java's char are both UTF-16 units, so the lists can be compared: "ab" gives
    // "97,98,", and the emoji gives two numbers on both sides.
    const auto codes = [](const QString &text) {
        QString list;
        for (QChar c : text)
            list += QString::number(c.unicode()) + u',';
        return list;
    };
    EXPECT_EQ(output, QStringLiteral("storePassword=") + codes(password) +
                          QStringLiteral("\nkeyPassword=") + codes(password) +
                          QStringLiteral("\nkeyAlias=") + codes(alias) +
                          QStringLiteral("\nstoreFile=") +
                          codes(QStringLiteral("upload-keystore.jks")) + u'\n');
    // And keytool itself accepted that password for the store.
    EXPECT_EQ(runProgram(QStringLiteral("keytool"),
                         {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                          "-storepass", password}),
              0);
}

} // namespace
