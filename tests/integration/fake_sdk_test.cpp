// The stand-in SDK itself: other tests rely on its starter project, its edits and its switches.
#include "support/fake_sdk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome
{
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome runTool(const QString &tool, const QStringList &arguments, const QString &directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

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
        ASSERT_EQ(runTool("flutter", {"create", "demo"}, root.path()).exitCode, 0);
        project = root.path() + "/demo";
    }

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
    EXPECT_TRUE(pubspec.contains("\nflutter:\n\n"));
    EXPECT_TRUE(pubspec.contains("  uses-material-design: true\n"));
    const QString gradle = readText(project + "/android/app/build.gradle");
    EXPECT_TRUE(gradle.contains("\nandroid {\n"));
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
    EXPECT_EQ(QDir(sdk.calls().at(0).workingDirectory), QDir(root.path()));
}

TEST_F(FakeSdkTest, ToolsEditTheProjectAndArgumentsArriveWhole)
{
    ASSERT_EQ(runTool("flutter", {"pub", "add", "rename_app"}, project).exitCode, 0);
    EXPECT_TRUE(readText(project + "/pubspec.yaml")
                    .contains("  cupertino_icons: ^1.0.6\n  rename_app: ^1.6.1\n"));
    const QString name = "My \"App\" & <$(x)> 'q'";
    ASSERT_EQ(runTool("dart", {"run", "rename_app:main", "all=" + name}, project).exitCode, 0);
    EXPECT_TRUE(readText(project + "/android/app/src/main/AndroidManifest.xml")
                    .contains("android:label=\"My &quot;App&quot; &amp; &lt;$(x)&gt; 'q'\""));
    EXPECT_EQ(sdk.calls().last().arguments, (QStringList{"run", "rename_app:main", "all=" + name}));

    // A tool that was not added is refused like the real one.
    EXPECT_NE(runTool("dart", {"run", "change_app_package_name:main", "org.a.b"}, project).exitCode,
              0);
}

TEST_F(FakeSdkTest, BuildsWriteTheArtefactsAndFailuresFollowTheSwitches)
{
    EXPECT_EQ(runTool("flutter", {"build", "apk", "--release"}, project).exitCode, 0);
    EXPECT_TRUE(QFile::exists(project + "/build/app/outputs/flutter-apk/app-release.apk"));
    EXPECT_TRUE(QFile::exists(project + "/build/app/outputs/apk/release/app-release.apk"));
    EXPECT_EQ(runTool("flutter", {"build", "web", "--release"}, project).exitCode, 0);
    EXPECT_TRUE(QFile::exists(project + "/build/web/index.html"));

    sdk.failOn("build appbundle", 3, QString("Gradle task failed\n"));
    const Outcome failed = runTool("flutter", {"build", "appbundle", "--release"}, project);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.err, "Gradle task failed\n");
    EXPECT_FALSE(QFile::exists(project + "/build/app/outputs/bundle/release/app-release.aab"));
    EXPECT_EQ(runTool("flutter", {"run", "-d", "linux"}, project).exitCode, 0);
    sdk.stopFailing();
    EXPECT_EQ(runTool("flutter", {"build", "appbundle", "--release"}, project).exitCode, 0);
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

    QString script() const { return readText(project + "/android/app/build.gradle.kts"); }
    void writeScript(const QString &text) const
    {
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
    EXPECT_TRUE(script().contains("    namespace = \"org.sample.app\"\n"));
    EXPECT_TRUE(script().contains("        applicationId = \"org.sample.app\"\n"));
    EXPECT_TRUE(
        QFile::exists(project + "/android/app/src/main/kotlin/org/sample/app/MainActivity.kt"));
}

TEST_F(FakeSdkKotlinStarter, BuildRefusesWhatGradleWouldRefuse)
{
    const QString starter = script();
    struct Case
    {
        const char *name;
        QString text;
        QString error; // empty: the build succeeds
    };
    const QString imports = "import java.util.Properties\nimport java.io.FileInputStream\n";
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
        EXPECT_EQ(built.err, c.error);
    }
}

} // namespace
