// The signing, package and version tools on every project under tests/data/real_projects (real
// apps' files and renderings of flutter create's templates), each read back by its structure.
#include "core/files.h"
#include "support/task_helpers.h"
#include "toolchain/project_folder.h"
#include "tools/app_identity.h"
#include "tools/app_version.h"
#include "tools/build_gradle_signing.h"
#include "tools/gradle_script.h"
#include "tools/gradle_signing_patch.h"
#include "tools/kotlin_gradle_signing.h"
#include "tools/release_signing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Named: the unity build puts this file beside others with helpers of the same names.
namespace real_projects_test {

using GradleScript::Block;
using GradleScript::Language;
using GradleScript::Script;

const QString kRealProjects = QStringLiteral(QUELVO_TEST_DATA_DIR "/real_projects");

// Every file under a folder by its relative path, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a tool that leaves a dot file behind makes the comparison of
    // two maps fail. Empty folders are not recorded.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), fileBytes(path));
    }
    return files;
}

// A copy of one fixture project in a folder of its own.
class ProjectCopy
{
public:
    // Reads the whole fixture first and then writes it below m_dir, which is ready by then because
    // members are initialised before the constructor body. Changes made by a tool stay in the
    // copy.
    explicit ProjectCopy(const QString &name)
    {
        const QString source = kRealProjects + u'/' + name;
        const auto files = filesUnder(source);
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            writeFileAtomically(file(it.key()), it.value());
    }
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const { return m_dir.filePath(relative); }
    ProjectFolder folder() const { return ProjectFolder::check(path()); }
    // build.gradle wins if it exists. Otherwise the Kotlin name is returned even when that file is
    // missing too, so the tests check that the script exists before they use it.
    QString script() const
    {
        return QFileInfo::exists(file("android/app/build.gradle")) ? "android/app/build.gradle"
                                                                   : "android/app/build.gradle.kts";
    }
    // Follows from the name script() returns, so the text and the language it is parsed as belong
    // together.
    Language language() const
    {
        return script().endsWith(".kts") ? Language::Kotlin : Language::Groovy;
    }
    QString scriptText() const { return QString::fromUtf8(fileBytes(file(script()))); }

private:
    QTemporaryDir m_dir;
};

// A keytool on the PATH that answers -help and writes a keystore, or fails the way the real one
// does: its reason on standard output, its progress on standard error
// (sun/security/tools/keytool/Main.java; checked against OpenJDK 17's keytool).
class StandInKeytool
{
public:
    // The shell script writes the key to its fourth argument, so the tool under test has to pass
    // the keystore path in that position. In failing mode it writes no file and exits with 1.
    explicit StandInKeytool(bool fail = false)
    {
        const QByteArray generation =
            fail ? "echo 'Generating 2,048 bit RSA key pair' >&2\n"
                   "echo 'keytool error: java.io.IOException: No space left on device'\nexit 1\n"
                 : "printf key >\"$4\"\n";
        const QString path = m_dir.filePath("keytool");
        // The -help line comes first, so the failing variant answers it with success as well and
        // fails only when asked to generate a key.
        writeFileAtomically(path, "#!/bin/sh\n[ \"$1\" = -help ] && exit 0\n" + generation);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        // Put in front of the saved PATH so that this keytool is found before an installed one,
        // while the other programs stay reachable.
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_saved);
    }
    // Restores the PATH for the whole process, so an instance must live as long as the signing
    // calls that need it, and two of them must end in the reverse order of their creation.
    ~StandInKeytool() { qputenv("PATH", m_saved); }

private:
    // Initialised before the constructor body changes the variable, so it holds the value from
    // before.
    QByteArray m_saved = qgetenv("PATH");
    QTemporaryDir m_dir;
};

QStringList projectNames()
{
    return QDir(kRealProjects).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

const GradleSigningPatch::Dialect &dialectOf(const ProjectCopy &project)
{
    return project.language() == Language::Kotlin ? KotlinGradleSigning::dialect()
                                                  : BuildGradleSigning::dialect();
}

// The text of every block nested in a release build type, by the build type's and its own head.
QMap<QString, QString> nestedInRelease(const QString &text, Language language)
{
    // Walks android, buildTypes and release with a loop at each level, so a block written more
    // than once in the script is covered each time.
    const Script script(text, language);
    QMap<QString, QString> nested;
    for (const Block *android : script.children(nullptr, "android")) {
        for (const Block *types : script.children(android, "buildTypes")) {
            for (const Block *release : script.children(types, "release")) {
                // The key is the head of the nested block alone, so of two blocks with the same
                // head the later one stays. The text runs from the head to the closing brace
                // inclusive, hence the + 1: a head at 10 and a brace at 24 give 15 characters.
                for (const Block &child : release->children)
                    nested.insert(child.head,
                                  text.sliced(child.headStart, child.close + 1 - child.headStart));
            }
        }
    }
    return nested;
}

// Whether every line of `before` that is not a signingConfig statement stands in `after`, in
// the same order: the edit only adds, and only takes away what names a signing configuration.
bool keepsEveryOtherLine(const QString &before, const QString &after)
{
    // A single forward pass with one position in the new text. For a, b before and a, x, b after,
    // a matches at 0, x is skipped and b matches at 2. Lines must be equal including their
    // indentation.
    const QStringList lines = after.split(u'\n');
    qsizetype at = 0;
    for (const QString &line : before.split(u'\n')) {
        if (GradleScript::signingConfigNamed(line.trimmed()))
            continue;
        while (at < lines.size() && lines[at] != line)
            ++at;
        // The new text ran out before the line was found. The failure is recorded here because the
        // caller would otherwise see just false, without the line.
        if (at == lines.size()) {
            ADD_FAILURE() << "lost line: " << line.toStdString();
            return false;
        }
        // Moves past the matched line, so that a line standing twice before must also stand twice
        // after.
        ++at;
    }
    return true;
}

// The signed script as the build reads it: the release build type names a configuration that
// exists and reads key.properties, nothing nested in the build type changed, nothing else lost.
void expectSignsWithKeyProperties(const ProjectCopy &project, const QString &before)
{
    // Reads the edited script from disk and compares it with the text the caller saved before
    // signing. The assertions in here end this function only, so the calling test goes on.
    const QString after = project.scriptText();
    const GradleSigningPatch::CurrentSigning now =
        GradleSigningPatch::currentSigning(after, dialectOf(project));
    ASSERT_TRUE(now.config.has_value()) << after.toStdString();
    // The expected name is worked out from the script before the edit, since the name to use can
    // depend on the configurations already there.
    EXPECT_EQ(*now.config, GradleSigningPatch::configName(before, dialectOf(project)));
    EXPECT_TRUE(now.readsKeyProperties) << after.toStdString();
    const QMap<QString, QString> nestedBefore = nestedInRelease(before, project.language());
    const QMap<QString, QString> nestedAfter = nestedInRelease(after, project.language());
    EXPECT_EQ(nestedAfter, nestedBefore);
    EXPECT_TRUE(keepsEveryOtherLine(before, after));
    // The configuration stands before the build types, where Groovy looks it up.
    const Script script(after, project.language());
    // The first comparison is by position in the text: a configuration counts if its enclosing
    // signingConfigs block closes before the buildTypes head starts. One such configuration is
    // enough.
    const Block *types = script.find({"android", "buildTypes"});
    ASSERT_NE(types, nullptr);
    bool configBefore = false;
    for (const Block *configs : script.children(script.find({"android"}), "signingConfigs")) {
        for (const Block &config : configs->children)
            configBefore =
                configBefore || (config.name == *now.config && configs->close < types->headStart);
    }
    EXPECT_TRUE(configBefore) << after.toStdString();
}

// The pattern needs a dot after "properties", so it lists the copies set aside and not
// key.properties itself.
QStringList keptKeyProperties(const ProjectCopy &project)
{
    return QDir(project.file("android")).entryList({"key.properties.*"}, QDir::Files, QDir::Name);
}

// Each project is signed twice: first against its own script, with a refusal expected where it
// already signs its releases, then again over the tool's own result.
TEST(RealProjects, SigningEachProject)
{
    const QStringList names = projectNames();
    // Without this, an empty or missing data folder would let the loop finish having tested
    // nothing.
    ASSERT_FALSE(names.isEmpty());
    // Created before the loop so that each key generation in it finds this keytool on the PATH.
    const StandInKeytool keytool;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const ProjectCopy project(name);
        if (!QFileInfo::exists(project.file(project.script())))
            continue;
        const auto original = filesUnder(project.path());
        const QString before = project.scriptText();
        // Must be read before the first run, because the tool's edit changes the answer; the end
        // of the loop expects nullopt.
        const std::optional<QString> existing = ReleaseSigning::existingSigning(project.path());
        const ReleaseSigning signing(project.folder());

        if (existing) {
            // Refused with the reason, and nothing written.
            const QString refusal =
                failureMessageOf(signing.generateKeystore("upload", "secret12"));
            EXPECT_TRUE(refusal.startsWith(*existing)) << refusal.toStdString();
            EXPECT_TRUE(existing->startsWith(
                "This project already signs its release builds with the signing config '"));
            EXPECT_EQ(filesUnder(project.path()), original);
        }

        // Confirmed (or nothing to confirm): the build then signs with the new key.
        const QString report = await(signing.generateKeystore("upload", "secret12", true));
        const QString scriptName = QFileInfo(project.script()).fileName();
        EXPECT_TRUE(report.contains("✓ " + scriptName + " updated with signing configuration"))
            << report.toStdString();
        expectSignsWithKeyProperties(project, before);
        if (existing) {
            // The developer's own configuration is still there.
            const Script after(project.scriptText(), project.language());
            // Parsed from the script as it was, to learn which configuration the release build
            // type named then; a block of that name must still stand in the edited script.
            const GradleSigningPatch::CurrentSigning was =
                GradleSigningPatch::currentSigning(before, dialectOf(project));
            if (was.config && *was.config != "?") {
                bool found = false;
                for (const Block *configs :
                     after.children(after.find({"android"}), "signingConfigs")) {
                    for (const Block &config : configs->children)
                        found = found || config.name == *was.config;
                }
                EXPECT_TRUE(found);
            }
        }

        // Again: the script stays as it is, the first key.properties is kept aside whole.
        const QString signedScript = project.scriptText();
        const QByteArray firstProperties = fileBytes(project.file("android/key.properties"));
        // Another password than in the first run, so the new properties should differ from the old
        // ones and the kept copy can be told from the current file.
        const QString again = await(signing.generateKeystore("upload", "another1", true));
        EXPECT_EQ(project.scriptText().toStdString(), signedScript.toStdString());
        const QStringList kept = keptKeyProperties(project);
        // One copy after two runs: the first run had no key.properties to set aside, the second
        // kept the first run's file. A failure here ends the whole test, including the projects
        // still to come.
        ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
        EXPECT_EQ(fileBytes(project.file("android/" + kept[0])), firstProperties);
        EXPECT_TRUE(again.contains("The previous key.properties was kept as "))
            << again.toStdString();
        // Signing set up by the tool itself does not count as the developer's own, so a later run
        // would not ask for confirmation.
        EXPECT_EQ(ReleaseSigning::existingSigning(project.path()), std::nullopt);
    }
}

TEST(RealProjects, TheDevelopersKeyPropertiesSurviveEveryRun)
{
    // The passwords differ from the one the tool is given below, so a file rewritten by the tool
    // cannot pass for this one.
    const QByteArray theirs = "storePassword=only-copy\nkeyPassword=only-copy\nkeyAlias=upload\n"
                              "storeFile=/home/dev/upload-keystore.jks\n";
    for (const QString &name : projectNames()) {
        SCOPED_TRACE(name.toStdString());
        const ProjectCopy project(name);
        if (!QFileInfo::exists(project.file(project.script())))
            continue;
        // Written before the snapshot below, so that this file is part of the state a refusal or a
        // failure has to leave behind.
        writeFileAtomically(project.file("android/key.properties"), theirs);
        const auto original = filesUnder(project.path());
        const ReleaseSigning signing(project.folder());

        // Where the build reads it, a key.properties naming another keystore is signing of the
        // developer's own.
        if (ReleaseSigning::existingSigning(project.path())) {
            EXPECT_FALSE(
                failureMessageOf(signing.generateKeystore("upload", "secret12")).isEmpty());
            EXPECT_EQ(filesUnder(project.path()), original);
        }

        {
            // A failing key generation puts everything back.
            const StandInKeytool failing(true);
            const QString failure =
                failureMessageOf(signing.generateKeystore("upload", "secret12", true));
            // The reason has to follow the prefix directly. The script prints its progress line to
            // standard error and the reason to standard output, so mixing the two in the wrong
            // order would fail here.
            EXPECT_TRUE(failure.startsWith("Failed to generate keystore: keytool error: "
                                           "java.io.IOException: No space left on device\n"))
                << failure.toStdString();
            // The whole tree is compared, so a leftover keystore, a changed script or a kept copy
            // of key.properties would show.
            EXPECT_EQ(filesUnder(project.path()), original);
        }

        const StandInKeytool keytool;
        const QString report = await(signing.generateKeystore("upload", "secret12", true));
        const QStringList kept = keptKeyProperties(project);
        // Also proves that the failed run left no copy of its own; the one found here comes from
        // the successful run.
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(fileBytes(project.file("android/" + kept[0])), theirs);
        EXPECT_TRUE(report.contains("The previous key.properties was kept as " +
                                    QDir::toNativeSeparators("android/" + kept[0])))
            << report.toStdString();
    }
}

// Every PRODUCT_BUNDLE_IDENTIFIER value of an Xcode project file.
QStringList bundleIdentifiers(const QString &text)
{
    // For a line PRODUCT_BUNDLE_IDENTIFIER = "com.example.app.RunnerTests"; the part after the
    // first equals sign is taken, the semicolon cut off and the quotes removed, which leaves
    // com.example.app.RunnerTests.
    QStringList values;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith("PRODUCT_BUNDLE_IDENTIFIER"))
            continue;
        QString value = trimmed.section(u'=', 1).trimmed();
        value.chop(value.endsWith(u';') ? 1 : 0);
        values << value.remove(u'"');
    }
    return values;
}

TEST(RealProjects, PackageNameChangesTheStoreIdentityOnly)
{
    // The underscore is allowed in an Android application ID but not in an Apple bundle
    // identifier, so the Apple form drops it and capitalises the next letter: fixture_app becomes
    // fixtureApp.
    const QString id = "org.quelvo.fixture_app";
    const QString apple = "org.quelvo.fixtureApp";
    for (const QString &name : projectNames()) {
        SCOPED_TRACE(name.toStdString());
        const ProjectCopy project(name);
        if (!QFileInfo::exists(project.file(project.script())))
            continue;
        const QString before = project.scriptText();
        const Script old(before, project.language());
        // Kept as assignedValue() returns it and compared in that form later. The namespace sets
        // the package of the generated R class, which the source code refers to, so it must not
        // follow the new application ID.
        std::optional<QString> namespaceBefore;
        for (const auto &statement : old.statements(old.find({"android"}))) {
            if (auto value = GradleScript::assignedValue(statement.code, u"namespace"))
                namespaceBefore = value;
        }
        const QString pbxproj = project.file("ios/Runner.xcodeproj/project.pbxproj");
        const QByteArray pbxprojBefore = fileBytes(pbxproj);

        const QString report = await(AppIdentity(project.folder()).changePackageName(id));
        EXPECT_TRUE(report.endsWith("\nPackage name changed successfully to " + id));

        const QString after = project.scriptText();
        const Script now(after, project.language());
        // A list and not a single value, so the comparison with one id also fails if defaultConfig
        // ends up with two applicationId statements or none. A value that is not a plain string is
        // recorded as "?" and fails as well.
        QStringList ids;
        for (const auto &statement : now.statements(now.find({"android", "defaultConfig"}))) {
            if (auto value = GradleScript::assignedValue(statement.code, u"applicationId"))
                ids << GradleScript::plainString(*value).value_or("?");
        }
        EXPECT_EQ(ids, QStringList{id}) << after.toStdString();
        std::optional<QString> namespaceAfter;
        for (const auto &statement : now.statements(now.find({"android"}))) {
            if (auto value = GradleScript::assignedValue(statement.code, u"namespace"))
                namespaceAfter = value;
        }
        EXPECT_EQ(namespaceAfter, namespaceBefore);
        // Lines that begin with applicationId are taken out of the old text because they are meant
        // to change; the other lines must be found again in the same order.
        EXPECT_TRUE(keepsEveryOtherLine(
            before.split(u'\n').filter(QRegularExpression("^(?!\\s*applicationId)")).join(u'\n'),
            after));
        EXPECT_TRUE(report.contains(project.script() + ": applicationId")) << report.toStdString();

        if (QFileInfo::exists(pbxproj)) {
            const QString text = QString::fromUtf8(fileBytes(pbxproj));
            const QStringList values = bundleIdentifiers(text);
            ASSERT_FALSE(values.isEmpty());
            // Other targets keep their suffix, as in org.quelvo.fixtureApp.RunnerTests. Asking for
            // the dot rules out a longer name such as org.quelvo.fixtureAppTests.
            for (const QString &value : values)
                EXPECT_TRUE(value == apple || value.startsWith(apple + '.')) << value.toStdString();
            // Only the identifiers changed.
            const QStringList oldLines = QString::fromUtf8(pbxprojBefore).split(u'\n');
            const QStringList newLines = text.split(u'\n');
            // The loop below indexes both lists with the same i, so they must have equal lengths
            // first.
            ASSERT_EQ(oldLines.size(), newLines.size());
            for (qsizetype i = 0; i < oldLines.size(); ++i) {
                if (oldLines[i] != newLines[i]) {
                    EXPECT_TRUE(newLines[i].trimmed().startsWith("PRODUCT_BUNDLE_IDENTIFIER"));
                }
            }
            // The count is that of the identifiers found in the file, so the report has to include
            // those of the other targets too.
            EXPECT_TRUE(report.contains("ios/Runner.xcodeproj/project.pbxproj: "
                                        "PRODUCT_BUNDLE_IDENTIFIER in " +
                                        QString::number(values.size()) + " build configurations"))
                << report.toStdString();
        }

        const QString linux = project.file("linux/CMakeLists.txt");
        if (QFileInfo::exists(linux)) {
            // Linux takes the ID as given, underscore included, unlike the Apple projects.
            EXPECT_TRUE(fileBytes(linux).contains("set(APPLICATION_ID \"" + id.toUtf8() + "\")"));
            EXPECT_TRUE(report.contains("linux/CMakeLists.txt: APPLICATION_ID"));
        }

        // A second run finds nothing to change.
        const auto changed = filesUnder(project.path());
        await(AppIdentity(project.folder()).changePackageName(id));
        EXPECT_EQ(filesUnder(project.path()), changed);
    }
}

TEST(RealProjects, VersionOfEachProject)
{
    for (const QString &name : projectNames()) {
        SCOPED_TRACE(name.toStdString());
        const ProjectCopy project(name);
        if (!QFileInfo::exists(project.file("pubspec.yaml")))
            continue;
        const AppVersion version(project.folder());
        // An empty message means the version could be read. Projects where reading it fails have
        // no version to compare and are passed over.
        if (failureMessageOf(version.currentVersion()).isEmpty() == false)
            continue;
        // Version and build number go in separately and read back joined by a plus sign: "2.3.4"
        // and "56" give 2.3.4+56. Setting the same pair again must leave pubspec.yaml byte for
        // byte the same.
        await(version.updateVersion("2.3.4", "56"));
        EXPECT_EQ(await(version.currentVersion()), QStringLiteral("2.3.4+56"));
        const QByteArray once = fileBytes(project.file("pubspec.yaml"));
        await(version.updateVersion("2.3.4", "56"));
        EXPECT_EQ(fileBytes(project.file("pubspec.yaml")), once);
    }
}

} // namespace real_projects_test
