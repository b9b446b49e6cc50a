// Release signing with the JDK's real keytool on a starter project of the stand-in SDK.
#include "core/errors.h"
#include "core/files.h"
#include "support/starter_project.h"
#include "support/task_helpers.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"
#include "tools/build_gradle_signing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace BuildGradleSigning;

// Runs a program and returns its exit code, with both outputs joined into `output`.
int runProgram(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Restores PATH when the test ends.
struct PathGuard
{
    QByteArray saved = qgetenv("PATH");
    ~PathGuard() { qputenv("PATH", saved); }
};

class ReleaseSigning : public StarterProjectTest
{
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("keytool")).isEmpty())
            GTEST_SKIP() << "keytool is not installed";
        await(service.setProject(name));
    }

    ToolchainService service;
};

TEST_F(ReleaseSigning, MakesAKeystoreKeyPropertiesAndPatchesBuildGradle)
{
    const QString alias = QStringLiteral("upload \"key\" & | ; $(id) `x` %PATH%");
    const QString password = QStringLiteral("s3cr3t \"pw\" & | ;");
    const QByteArray starterGradle = fileBytes(file("android/app/build.gradle"));

    const QString report = await(service.generateKeystore(alias, password));

    // keytool opens the keystore with the password and finds the alias in it.
    QString listing;
    EXPECT_EQ(runProgram(QStringLiteral("keytool"), {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                                                     "-storepass", password, "-alias", alias},
                         &listing),
              0)
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("PrivateKeyEntry"))) << listing.toStdString();

    EXPECT_EQ(fileBytes(file("android/key.properties")),
              ("storePassword=" + password + "\nkeyPassword=" + password + "\nkeyAlias=" + alias
               + "\nstoreFile=upload-keystore.jks\n")
                  .toUtf8());
    EXPECT_EQ(QFileInfo(file("android/key.properties")).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());

    // The starter script: loader before android {, signing block opening it, release line
    // instead of the debug statement.
    QByteArray expected = starterGradle;
    expected.replace("\nandroid {\n", "\n" + keystoreLoaderBlock.toUtf8() + "android {\n" + signingConfigsBlock.toUtf8() + "\n");
    expected.replace("works.\n            signingConfig signingConfigs.debug\n        }",
                     "works.\n        " + releaseLine.toUtf8() + "}");
    EXPECT_EQ(fileBytes(file("android/app/build.gradle")).toStdString(), expected.toStdString());

    const qint64 size = QFileInfo(file("android/app/upload-keystore.jks")).size();
    const QString command = QStringLiteral("Command: keytool -genkeypair -v -keystore ");
    ASSERT_TRUE(report.startsWith(command)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral(" -storepass ") + CommandRunner::mask() + QStringLiteral(" -keypass ")
                                + CommandRunner::mask() + QStringLiteral(" -dname ")));
    const QString tail = QStringLiteral("\n\nKeystore Configuration Complete:\n✓ Keystore created successfully (")
        + QString::number(size) + QStringLiteral(" bytes)\n✓ key.properties file created\n"
                                                 "✓ build.gradle updated with signing configuration\n\n"
                                                 "Files created/modified:\n- ")
        + native("android/app/upload-keystore.jks") + QStringLiteral("\n- ") + native("android/key.properties")
        + QStringLiteral("\n- ") + native("android/app/build.gradle")
        + QStringLiteral("\n\nYour app is now configured for release signing. You can build a signed APK using:\n"
                         "flutter build apk --release");
    EXPECT_TRUE(report.endsWith(tail)) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("s3cr3t")));

    // Again: a new keystore, the script keeps one loader, one signing block, one release line.
    const QByteArray patched = fileBytes(file("android/app/build.gradle"));
    await(service.generateKeystore(alias, QStringLiteral("another-password")));
    EXPECT_EQ(fileBytes(file("android/app/build.gradle")), patched);
    EXPECT_EQ(runProgram(QStringLiteral("keytool"), {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                                                     "-storepass", "another-password"}),
              0);
}

TEST_F(ReleaseSigning, ChecksInOrder)
{
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QString(), QStringLiteral("123456"))),
              QStringLiteral("Alias and password cannot be empty"));
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QString())),
              QStringLiteral("Alias and password cannot be empty"));
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("12345"))),
              QStringLiteral("Password must be at least 6 characters long"));
    EXPECT_FALSE(QFileInfo::exists(file("android/app/upload-keystore.jks")));
    // Six characters are enough although the dialog's hint says eight; blanks are kept.
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("      "))), QString());

    {
        PathGuard guard;
        qputenv("PATH", QByteArray(QUELVO_TEST_TOOLS_DIR));
        EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
                  QStringLiteral("keytool is not available. Ensure JDK is installed and added to PATH."));
    }
}

TEST_F(ReleaseSigning, MissingFoldersAreCreated)
{
    QDir(file("android")).removeRecursively();
    // No build script then: the keystore and key.properties stay, the failure names the script.
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
              QStringLiteral("Failed to generate keystore: Exception: build.gradle file not found. This may not be a "
                             "valid Flutter Android project."));
    EXPECT_TRUE(QFileInfo(file("android/app/upload-keystore.jks")).isFile());
    EXPECT_TRUE(QFileInfo(file("android/key.properties")).isFile());
}

TEST_F(ReleaseSigning, KotlinScriptOnlyAndNoAndroidBlock)
{
    QFile::rename(file("android/app/build.gradle"), file("android/app/build.gradle.kts"));
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
              QStringLiteral("Failed to generate keystore: Exception: build.gradle file not found. This may not be a "
                             "valid Flutter Android project."));
    EXPECT_TRUE(QFileInfo(file("android/key.properties")).isFile());

    writeFileAtomically(file("android/app/build.gradle"), "plugins {\n}\n");
    EXPECT_EQ(failureMessageOf(service.generateKeystore(QStringLiteral("a"), QStringLiteral("123456"))),
              QStringLiteral("Failed to generate keystore: Exception: Could not find android block in build.gradle"));
    EXPECT_EQ(fileBytes(file("android/app/build.gradle")), QByteArray("plugins {\n}\n"));
}

TEST_F(ReleaseSigning, AFailingKeyGenerationNeverShowsThePassword)
{
    // A keytool that answers -help but fails the generation, repeating its arguments.
    QTemporaryDir tools;
    const QString fake = tools.filePath("keytool");
    writeFileAtomically(fake, "#!/bin/sh\n[ \"$1\" = -help ] && exit 0\necho \"keytool error: $*\" >&2\nexit 1\n");
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    PathGuard guard;
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + guard.saved);

    const QString message = failureMessageOf(service.generateKeystore(QStringLiteral("alias"), QStringLiteral("hunter2-secret")));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to generate keystore:\nCommand: keytool -genkeypair -v -keystore ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("\nExit code: 1\nStderr: keytool error: -genkeypair")));
    EXPECT_FALSE(message.contains(QStringLiteral("hunter2")));
    EXPECT_FALSE(QFileInfo::exists(file("android/key.properties")));
}

TEST_F(ReleaseSigning, KeyPropertiesReadBackByJavaAsWritten)
{
    const QString javaHome = QFileInfo(QStandardPaths::findExecutable(QStringLiteral("keytool"))).canonicalPath();
    const QString java = QDir(javaHome).filePath(QStringLiteral("java"));
    if (!QFileInfo(java).isExecutable())
        GTEST_SKIP() << "no java beside keytool";
    // What Gradle's keystoreProperties.load(new FileInputStream(...)) reads.
    QTemporaryDir dir;
    writeFileAtomically(dir.filePath("Read.java"),
                        "import java.io.*; import java.util.*;\n"
                        "public class Read { public static void main(String[] a) throws Exception {\n"
                        "  Properties p = new Properties(); p.load(new FileInputStream(a[0]));\n"
                        "  for (String k : new String[]{\"storePassword\", \"keyPassword\", \"keyAlias\", \"storeFile\"}) {\n"
                        "    StringBuilder b = new StringBuilder(); for (char c : p.getProperty(k).toCharArray()) b.append((int) c).append(',');\n"
                        "    System.out.println(k + '=' + b); } } }\n");
    // keytool's PKCS12 store takes printable ASCII passwords only; the alias may be any text.
    const QString password = QStringLiteral("  pa\\ss wo#rd!= ");
    const QString alias = QStringLiteral(" ali\\as#!=: ä€😀 ");
    await(service.generateKeystore(alias, password));

    QString output;
    ASSERT_EQ(runProgram(java, {dir.filePath("Read.java"), file("android/key.properties")}, &output), 0) << output.toStdString();
    const auto codes = [](const QString &text) {
        QString list;
        for (QChar c : text)
            list += QString::number(c.unicode()) + u',';
        return list;
    };
    EXPECT_EQ(output, QStringLiteral("storePassword=") + codes(password) + QStringLiteral("\nkeyPassword=") + codes(password)
                          + QStringLiteral("\nkeyAlias=") + codes(alias) + QStringLiteral("\nstoreFile=")
                          + codes(QStringLiteral("upload-keystore.jks")) + u'\n');
    // And keytool itself accepted that password for the store.
    EXPECT_EQ(runProgram(QStringLiteral("keytool"), {"-list", "-keystore", file("android/app/upload-keystore.jks"),
                                                     "-storepass", password}),
              0);
}

} // namespace
