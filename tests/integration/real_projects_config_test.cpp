// The configuration tools (permissions, splash screen, launcher icon, app name) on every real
// project under tests/data/real_projects/, read back with real parsers: YAML as pub reads it
// (a key twice is refused), XML with QXmlStreamReader. On each project each tool either refuses
// with its reason and changes nothing, or succeeds with a change that takes effect, loses nothing
// of the developer's and is not made again by a second run.
#include "core/errors.h"
#include "core/files.h"
#include "support/fake_sdk.h"
#include "support/strict_yaml.h"
#include "support/task_helpers.h"
#include "tools/android_permissions.h"
#include "tools/app_branding.h"
#include "tools/app_identity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

namespace real_projects_config {

// QUELVO_TEST_DATA_DIR must expand to a string literal, since it is joined to the literal after it
// at compile time.
const QString kRoot = QStringLiteral(QUELVO_TEST_DATA_DIR "/real_projects");
// Serves both as a path below the project and as this file's key in a snapshot() map, so it has to
// match relativeFilePath() exactly: forward slashes and nothing in front.
const QString kManifest = QStringLiteral("android/app/src/main/AndroidManifest.xml");
const QString kColour = QStringLiteral("#2196f3");

// Called while gtest registers the parameterised tests, before any SetUp runs. Sorting by name
// keeps the order of the projects stable between runs.
std::vector<std::string> projectNames()
{
    std::vector<std::string> names;
    for (const QString &name : QDir(kRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(name.toStdString());
    return names;
}

// Maps relative path to bytes, so comparing two maps with == shows a file added, removed or
// changed. Hidden files count too; an empty folder leaves no trace in the map.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened gets no entry at all, which keeps it distinct from an empty
        // file.
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path), file.readAll());
    }
    return files;
}

// A missing file and an empty one both give empty bytes. A contains() check on a missing file
// therefore fails, while comparing a file that is missing before and after a tool run passes.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a tool ended: its result, or its failure's message and kind.
struct Outcome
{
    // When this is true, kind is only a filler and says nothing; read it after a failure.
    bool succeeded = false;
    QString text;
    FailureKind kind = FailureKind::Code;
};

// Turns a Failure into a value the tests can compare. An exception of another type is not caught
// here and leaves the function.
Outcome outcomeOf(QCoro::Task<QString> &&task)
{
    try {
        return {true, await(std::move(task)), FailureKind::Code};
    } catch (const Failure &failure) {
        return {false, failure.message(), failure.kind()};
    }
}

// One element of a manifest: its name and android:name, for "nothing lost".
struct ManifestReading
{
    // Empty if the document parsed to its end. Otherwise the other fields hold just what was read
    // before the error.
    QString error;
    // One entry per start element in document order, as the element's name, a space and its
    // android:name. An activity gives "activity .MainActivity"; an element without the attribute
    // gives "manifest " with the space at its end.
    QStringList elements;
    QStringList permissions;
    QString label;
};

// One pass over the start elements. AppName also hands it the empty bytes of a project without a
// manifest, and returns before it uses that result.
ManifestReading readManifest(const QByteArray &xml)
{
    ManifestReading reading;
    QXmlStreamReader reader(xml);
    // Attributes are looked up by this namespace URI and not by the prefix "android:", so the
    // reading does not depend on the prefix a manifest binds to it.
    const QString android = QStringLiteral("http://schemas.android.com/apk/res/android");
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString name = reader.attributes().value(android, QStringLiteral("name")).toString();
        reading.elements << reader.name().toString() + u' ' + name;
        if (reader.name() == u"uses-permission")
            reading.permissions << name;
        if (reader.name() == u"application")
            reading.label = reader.attributes().value(android, QStringLiteral("label")).toString();
    }
    // Checked after the loop because a parse error also makes atEnd() true, so a broken manifest
    // ends the loop just as a complete one does.
    if (reader.hasError())
        reading.error = reader.errorString() + QStringLiteral(" at line ") +
                        QString::number(reader.lineNumber());
    return reading;
}

// The text of <string name="resource"> in a resource file; none without it.
std::optional<QString> stringResource(const QByteArray &xml, const QString &resource)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // The name attribute of a resource has no namespace, unlike android:name in a manifest.
        // The first match wins, and the empty bytes of a missing file end in nullopt.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"string" &&
            reader.attributes().value(QStringLiteral("name")) == resource)
            return reader.readElementText();
    }
    return std::nullopt;
}

// Compares as multisets, ignoring order. The copy in after gives up one item per match, so {a, b}
// does not contain {a, a}: the first a is taken out and the second finds none.
bool containsAll(QStringList after, const QStringList &before)
{
    for (const QString &item : before) {
        if (!after.removeOne(item))
            return false;
    }
    return true;
}

// Each test gets its own copy of the project named by GetParam(), so the tools write to a
// temporary folder and the fixture data stays as it is. The usual course is to read the state, run
// the tool through twice(), then parse the changed files again and compare.
class RealProjectConfig : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no tool runs on a half-made
        // copy.
        ASSERT_TRUE(work.isValid());
        folder = work.filePath(QStringLiteral("project"));
        const QString source = kRoot + u'/' + QString::fromStdString(GetParam());
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(source).relativeFilePath(path);
            // Matches the relative path as a whole, so just the one at the project's top is left
            // out; a file of that name in a subfolder would be copied.
            if (relative == QLatin1String("SOURCES.md"))
                continue;
            // QFile::copy does not create folders, so the parent has to exist before the copy.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(folder + u'/' + relative).path()));
            ASSERT_TRUE(QFile::copy(path, folder + u'/' + relative)) << relative.toStdString();
        }
        // A folder kept for other tools may hold no pubspec.yaml; the tools need one.
        if (!QFileInfo::exists(file(QStringLiteral("pubspec.yaml"))))
            writeUtf8FileAtomically(file(QStringLiteral("pubspec.yaml")),
                                    QStringLiteral("name: fixture\n"));
        // The logo lies beside the project folder and not in it, so it does not show up in
        // snapshot(folder).
        image = work.filePath(QStringLiteral("logo.png"));
        writeUtf8FileAtomically(image, QStringLiteral("\x89PNG a logo of the test"));
    }

    QString file(const QString &relative) const { return folder + u'/' + relative; }
    ProjectFolder project() const { return ProjectFolder::check(folder); }

    // Covers the *.yaml files directly in the project folder, not those in subfolders. Where
    // StrictYaml is not available it returns without checking anything.
    void expectValidYaml() const
    {
        if (!StrictYaml::available())
            return;
        for (const QString &name :
             QDir(folder).entryList({QStringLiteral("*.yaml")}, QDir::Files)) {
            const std::optional<QString> problem = StrictYaml::problem(bytesOf(file(name)));
            // The message dereferences problem, which is sound because gtest evaluates the
            // streamed part only when the expectation fails, that is when there is a problem.
            EXPECT_FALSE(problem) << name.toStdString() << ": " << problem->toStdString();
        }
    }

    // Runs the tool twice: the second run must find nothing left to do.
    Outcome twice(const std::function<QCoro::Task<QString>()> &tool)
    {
        // The tool comes as a function because each run needs a new task. A failed first run is
        // returned at once, so a refusal is tried one time and the caller can compare the folder
        // with its state before.
        const Outcome first = outcomeOf(tool());
        if (!first.succeeded)
            return first;
        const QMap<QString, QByteArray> once = snapshot(folder);
        const Outcome second = outcomeOf(tool());
        EXPECT_TRUE(second.succeeded) << second.text.toStdString();
        const QMap<QString, QByteArray> again = snapshot(folder);
        // Names the file that changed. A file that is new after the second run compares with empty
        // bytes here, so a new empty file or a deleted one is caught by the comparison of the keys
        // below.
        for (auto it = again.cbegin(); it != again.cend(); ++it)
            EXPECT_EQ(it.value(), once.value(it.key()))
                << "changed again: " << it.key().toStdString();
        EXPECT_EQ(again.keys(), once.keys());
        return first;
    }

    // Holds the project copy and the logo, and removes both from disk when the fixture is
    // destroyed.
    QTemporaryDir work;
    QString folder;
    QString image;
    FakeSdk sdk;
};

TEST_P(RealProjectConfig, Permissions)
{
    const QStringList asked{QStringLiteral("android.permission.CAMERA"),
                            QStringLiteral("android.permission.INTERNET"),
                            QStringLiteral("com.example.vendor.permission.SYNC")};
    const QMap<QString, QByteArray> before = snapshot(folder);
    // Without a manifest the tool has to refuse and must not create one, which the comparison of
    // the whole folder shows. The rest of the test needs a manifest, so it ends here.
    if (!QFileInfo::exists(file(kManifest))) {
        const Outcome refused =
            outcomeOf(AndroidPermissions(project()).addSelectedPermissions(asked));
        EXPECT_FALSE(refused.succeeded);
        EXPECT_EQ(refused.text, QStringLiteral("AndroidManifest.xml not found"));
        EXPECT_EQ(snapshot(folder), before);
        return;
    }
    // The fixture must parse before the tool runs; otherwise an error found afterwards could not
    // be put down to the tool.
    const ManifestReading original = readManifest(before.value(kManifest));
    ASSERT_TRUE(original.error.isEmpty()) << original.error.toStdString();

    // Not a permission name: refused, nothing written.
    const Outcome typo =
        outcomeOf(AndroidPermissions(project()).addManualPermission(QStringLiteral("camera")));
    EXPECT_FALSE(typo.succeeded);
    EXPECT_EQ(typo.kind, FailureKind::Input);
    EXPECT_EQ(snapshot(folder), before);

    const Outcome added = twice(
        [this, asked] { return AndroidPermissions(project()).addSelectedPermissions(asked); });
    ASSERT_TRUE(added.succeeded) << added.text.toStdString();
    const QByteArray text = bytesOf(file(kManifest));
    const ManifestReading after = readManifest(text);
    ASSERT_TRUE(after.error.isEmpty()) << after.error.toStdString();
    EXPECT_TRUE(containsAll(after.elements, original.elements));
    // The file's own permissions keep their order; the new ones follow in the order asked.
    QStringList expected = original.permissions;
    // With INTERNET already in the manifest, the expected list is INTERNET, CAMERA, SYNC: what is
    // there stays first and is not added a second time.
    for (const QString &permission : asked) {
        if (!expected.contains(permission))
            expected << permission;
    }
    EXPECT_EQ(after.permissions, expected);
    // Each new line is indented as the manifest's first child is.
    const QString manifestText = QString::fromUtf8(text);
    // Captures the spaces and tabs before the first tag below the manifest tag, skipping blank
    // lines: "<manifest ...>", a line break and "    <application" give four spaces. Without a
    // match the indent is empty and the new lines are expected at the line start.
    const QRegularExpression firstChild(QStringLiteral("<manifest[^>]*>\\s*?\\n([ \\t]*)<"));
    const QString indent = firstChild.match(QString::fromUtf8(before.value(kManifest))).captured(1);
    for (const QString &permission : asked) {
        if (original.permissions.contains(permission))
            continue;
        // The leading line break makes the indent exact; without it, a line indented more deeply
        // would match as well.
        EXPECT_TRUE(manifestText.contains(u'\n' + indent +
                                          QStringLiteral("<uses-permission android:name=\"") +
                                          permission + u'"'))
            << permission.toStdString();
    }
    // Nothing else of the project changed.
    QMap<QString, QByteArray> others = snapshot(folder);
    // The manifest is taken out of both maps, so what remains must be equal, including the set of
    // file names.
    others.remove(kManifest);
    QMap<QString, QByteArray> othersBefore = before;
    othersBefore.remove(kManifest);
    EXPECT_EQ(others, othersBefore);
}

TEST_P(RealProjectConfig, SplashScreen)
{
    // A configuration file of its own takes precedence over pubspec.yaml. The choice is made
    // before the tool runs, so that a file it might create cannot alter which one is compared.
    const QString configName = QFileInfo::exists(file(QStringLiteral("flutter_native_splash.yaml")))
                                   ? QStringLiteral("flutter_native_splash.yaml")
                                   : QStringLiteral("pubspec.yaml");
    const QStringList originalLines = QString::fromUtf8(bytesOf(file(configName))).split(u'\n');
    const QByteArray manifest = bytesOf(file(kManifest));

    const Outcome made =
        twice([this] { return AppBranding(project()).createSplashScreen(image, kColour); });
    ASSERT_TRUE(made.succeeded) << made.text.toStdString();
    EXPECT_TRUE(made.text.endsWith(QLatin1String("Splash screen created successfully")));
    expectValidYaml();
    // The generator read our colour and logo, for Android 12 and later too (without an android
    // folder it makes nothing there).
    const QString res = QStringLiteral("android/app/src/main/res/");
    if (QFileInfo::exists(file(QStringLiteral("android")))) {
        // bytesOf() gives empty bytes for a file that was not generated, so a missing styles.xml
        // fails here too.
        EXPECT_TRUE(bytesOf(file(res + QStringLiteral("values-v31/styles.xml")))
                        .contains(kColour.toUtf8()));
        EXPECT_EQ(bytesOf(file(res + QStringLiteral("drawable-xxhdpi/android12splash.png"))),
                  bytesOf(image));
        EXPECT_TRUE(bytesOf(file(res + QStringLiteral("drawable/launch_background.xml")))
                        .contains(kColour.toUtf8()));
    }
    // Every line of the developer's is still there, changed only where it holds a key we set,
    // or kept as a comment.
    const QString config = QString::fromUtf8(bytesOf(file(configName)));
    // Keys whose value the tool may replace. The colon right after the name keeps the match
    // narrow: "  color: red" is exempt from the check, "  color_dark: red" is not.
    static const QRegularExpression ours(
        QStringLiteral("^\\s*(color|image|image_android|image_ios|image_web):"));
    for (const QString &line : originalLines) {
        // Of the lines left over, each must have become a comment: "  fullscreen: true", if gone
        // from the file, has to be found as "# fullscreen: true".
        if (line.trimmed().isEmpty() || config.contains(line) || ours.match(line).hasMatch())
            continue;
        const QString trimmed = line.trimmed();
        EXPECT_TRUE(config.contains(QStringLiteral("# ") + trimmed))
            << "lost: " << line.toStdString();
    }
    // The manifest stays byte for byte; in a project without one, both sides are empty.
    EXPECT_EQ(bytesOf(file(kManifest)), manifest);
}

TEST_P(RealProjectConfig, LauncherIcon)
{
    const QMap<QString, QByteArray> before = snapshot(folder);
    const QString pubspec = QString::fromUtf8(before.value(QStringLiteral("pubspec.yaml")));
    // Taken from the state before the run. MultilineOption lets ^ match at each line start, so
    // only a top-level key counts; an indented "  flutter_launcher_icons: ..." among the
    // dependencies does not. The wildcard also finds names such as
    // flutter_launcher_icons-dev.yaml.
    const bool otherGenerator =
        pubspec.contains(
            QRegularExpression(QStringLiteral("^(flutter_launcher_icons|flutter_icons):"),
                               QRegularExpression::MultilineOption)) ||
        !QDir(folder).entryList({QStringLiteral("flutter_launcher_icons*.yaml")}).isEmpty();
    const Outcome changed = twice([this] { return AppBranding(project()).changeAppIcon(image); });
    if (otherGenerator) {
        // Never two generators that overwrite each other: refused with the reason, untouched.
        EXPECT_FALSE(changed.succeeded);
        EXPECT_EQ(changed.kind, FailureKind::Input);
        EXPECT_TRUE(changed.text.contains(QLatin1String("flutter_launcher_icons")))
            << changed.text.toStdString();
        EXPECT_EQ(snapshot(folder), before);
        return;
    }
    ASSERT_TRUE(changed.succeeded) << changed.text.toStdString();
    expectValidYaml();
    EXPECT_EQ(bytesOf(file(QStringLiteral("android/app/src/main/res/mipmap-hdpi/ic_launcher.png"))),
              bytesOf(image));
    // A development tool, under dev_dependencies as its README has it.
    const QString after = QString::fromUtf8(bytesOf(file(QStringLiteral("pubspec.yaml"))));
    // The line break in front restricts the match to a top-level key; the result is -1 without
    // one.
    const qsizetype dev = after.indexOf(QStringLiteral("\ndev_dependencies:"));
    const QRegularExpression nextSection(QStringLiteral("\\n[A-Za-z_]"));
    // Starts one past dev, because the section's own line break and first letter would match at
    // dev itself. Indented lines and comment lines do not end the section. If dev is -1 the search
    // starts at 0, and the assertion below stops the test before the result is used.
    const qsizetype end = after.indexOf(nextSection, dev + 1);
    ASSERT_GE(dev, 0);
    // A negative end means the section is the last one, and mid() with -1 takes the rest of the
    // file.
    EXPECT_TRUE(
        after.mid(dev, end < 0 ? -1 : end - dev).contains(QLatin1String("\n  icons_launcher:")));
}

TEST_P(RealProjectConfig, AppName)
{
    // An apostrophe, double quotes and an ampersand: characters that XML, YAML or Android string
    // resources treat specially, so a name written without escaping would not read back the same.
    const QString name = QStringLiteral("Quelvo's \"Test\" & App");
    const QMap<QString, QByteArray> before = snapshot(folder);
    const ManifestReading original = readManifest(before.value(kManifest));
    const Outcome renamed = twice([this, name] { return AppIdentity(project()).renameApp(name); });
    ASSERT_TRUE(renamed.succeeded) << renamed.text.toStdString();
    expectValidYaml();
    // Without a manifest, the success of both runs and the YAML check are all there is to test.
    if (!before.contains(kManifest))
        return;
    const QByteArray manifest = bytesOf(file(kManifest));
    const ManifestReading after = readManifest(manifest);
    ASSERT_TRUE(after.error.isEmpty()) << after.error.toStdString();
    EXPECT_TRUE(containsAll(after.elements, original.elements));
    // A literal label comes back from the parser with its entities resolved, so it can be compared
    // with the name directly.
    if (!original.label.startsWith(QLatin1String("@string/"))) {
        EXPECT_EQ(after.label, name);
        return;
    }
    // A resource reference stays, byte for byte; its default value is the new name.
    EXPECT_EQ(manifest, before.value(kManifest));
    // 8 is the length of "@string/", so "@string/app_name" gives "app_name".
    const QString resource = original.label.mid(8);
    const QString values = QStringLiteral("android/app/src/main/res/values/strings.xml");
    const std::optional<QString> value = stringResource(bytesOf(file(values)), resource);
    // With no default value to replace in values/strings.xml, the tool still succeeds but must say
    // that the Android name stayed.
    if (!value) {
        EXPECT_TRUE(renamed.text.contains(QLatin1String("the Android name was not changed")));
        return;
    }
    // aapt reads \' and \" as the quotes themselves.
    EXPECT_EQ(QString(*value).replace(QLatin1String("\\"), QString()), name);
    EXPECT_TRUE(renamed.text.contains(QStringLiteral("android:label stays @string/") + resource));
    // Qualified resource folders such as values-fr hold the developer's own variants, and those
    // files must stay byte for byte.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key().contains(QLatin1String("/values-"))) {
            EXPECT_EQ(bytesOf(file(it.key())), it.value()) << it.key().toStdString();
        }
    }
}

// gtest allows only letters, digits and underscores here, so "my-app" becomes "my_app". The
// results must also be unique: two folders that differ just in punctuation would clash.
std::string testName(const ::testing::TestParamInfo<std::string> &info)
{
    std::string name = info.param;
    for (char &c : name) {
        // std::isalnum is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes; hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Projects, RealProjectConfig, ::testing::ValuesIn(projectNames()),
                         testName);

} // namespace real_projects_config

namespace real_projects_config {

// The checker itself: what pub refuses, it refuses; what pub reads, it reads.
TEST(StrictYamlTest, RefusesAKeyWrittenTwiceAndReadsAnchors)
{
    if (!StrictYaml::available())
        GTEST_SKIP() << "built without libyaml";
    EXPECT_FALSE(StrictYaml::problem("a: &v 1\nb: *v\nc:\n  - {x: 1, y: [1, 2]}\n"));
    const std::optional<QString> twice = StrictYaml::problem(
        "flutter_native_splash:\n  color: a\n\nflutter_native_splash:\n  x: 1\n");
    ASSERT_TRUE(twice);
    EXPECT_TRUE(twice->startsWith(QStringLiteral("Duplicate mapping key \"flutter_native_splash\" "
                                                 "at line 4")))
        << twice->toStdString();
    // Duplicates are refused in a nested mapping too, and the next check covers a syntax error, a
    // list that is not closed.
    EXPECT_TRUE(StrictYaml::problem("a:\n  b: 1\n  b: 2\n"));
    EXPECT_TRUE(StrictYaml::problem("a: [1, 2\n"));
}

} // namespace real_projects_config
