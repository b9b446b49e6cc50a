// CodeApplier on real project folders, with the stand-in flutter for "flutter pub get".

#include "ai/code_applier.h"
#include "ai/pubspec_dependencies.h"

#include "core/errors.h"
#include "core/files.h"
#include "support/console_capture.h"
#include "support/fake_sdk.h"
#include "support/task_helpers.h"
#include "toolchain/operation_control.h"

#include <QCoroTask>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

GeneratedCode record(QList<GeneratedFile> files,
                     std::optional<QStringList> dependencies = QStringList())
{
    return GeneratedCode{std::move(files), std::move(dependencies),
                         QStringLiteral("Parsed from single API response"), std::nullopt};
}

// Every file under a folder, relative to it, sorted.
QStringList filesUnder(const QString &folder)
{
    QStringList result;
    // Hidden files are included because a saved name can be just ".dart", and a stray dot file
    // should show up too. A folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        result.append(QDir(folder).relativeFilePath(it.next()));
    // The iterator promises no order, so sorting is what makes the result comparable with a fixed
    // list.
    result.sort();
    return result;
}

class CodeApplierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project lies two levels below the temporary root, so a file written a level or two
        // too high is still under root, where NoFileNameLeavesLib looks for it.
        project = root.filePath(QStringLiteral("projects/app"));
        QDir().mkpath(project);
    }

    // Builds a path and creates nothing; without a name it is the lib folder itself.
    QString lib(const QString &name = {}) const
    {
        return name.isEmpty() ? project + QStringLiteral("/lib")
                              : project + QStringLiteral("/lib/") + name;
    }
    QString pubspec() const { return project + QStringLiteral("/pubspec.yaml"); }

    QTemporaryDir root;
    QString project;
    FakeSdk sdk;
};

TEST_F(CodeApplierTest, EveryOperationNeedsAProject)
{
    // The record is empty as well, so the refusal shows that the project is checked even when
    // there is nothing to save or add.
    const GeneratedCode empty = record({});
    EXPECT_EQ(failureOf(CodeApplier::saveFiles(QString(), empty)),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(CodeApplier::applyDependencies(QString(), empty)),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(CodeApplier::currentCode(QString())),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(CodeApplier::mergeWithCurrent(QString(), empty)),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(CodeApplier::readMainFile(QString())),
              QStringLiteral("Exception: No project selected"));
    EXPECT_EQ(failureOf(CodeApplier::readExplanation(QString())),
              QStringLiteral("Exception: No project selected"));
}

TEST_F(CodeApplierTest, SavesFilesFlatInLib)
{
    ConsoleCapture console;
    // Each entry stands for one rule: a name without an extension gets ".dart", a folder in the
    // name is dropped, code made of whitespace alone is skipped, and a later entry with the same
    // name overwrites the earlier one.
    await(CodeApplier::saveFiles(
        project, record({
                     {QStringLiteral("main.dart"), QStringLiteral("void main() {}")},
                     {QStringLiteral("home_page"), QStringLiteral("class Home {}\n")},
                     {QStringLiteral("screens/detail.dart"), QStringLiteral("class D {}")},
                     {QStringLiteral("blank.dart"), QStringLiteral("  \n\t\n")},
                     {QStringLiteral("main.dart"), QStringLiteral("void main() { runApp(); }")},
                 })));
    const QStringList lines = console.lines();
    EXPECT_EQ(filesUnder(project),
              (QStringList{QStringLiteral("lib/detail.dart"), QStringLiteral("lib/home_page.dart"),
                           QStringLiteral("lib/main.dart")}));
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("main.dart"))),
              QStringLiteral("void main() { runApp(); }"));
    // The content is written as given: the final newline stays here, and main.dart above gets none
    // added.
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("home_page.dart"))),
              QStringLiteral("class Home {}\n"));
    const QString libPath = QDir::toNativeSeparators(lib());
    // The lines follow the order of the record, with main.dart logged once for each write. The
    // count includes a newline: "class Home {}" has 13 characters and its line end makes 14.
    EXPECT_EQ(lines, (QStringList{
                         QStringLiteral("Saved file: ") + libPath +
                             QStringLiteral("/main.dart with 14 characters"),
                         QStringLiteral("Saved file: ") + libPath +
                             QStringLiteral("/home_page.dart with 14 characters"),
                         QStringLiteral("Saved file: ") + libPath +
                             QStringLiteral("/detail.dart with 10 characters"),
                         QStringLiteral("Skipping file blank.dart: empty or invalid code"),
                         QStringLiteral("Saved file: ") + libPath +
                             QStringLiteral("/main.dart with 25 characters"),
                     }));
}

TEST_F(CodeApplierTest, NoFileNameLeavesLib)
{
    struct Case
    {
        QString name;
        QString written; // the file in lib, or empty when refused
    };
    // What follows the last slash or backslash is the name, and ".dart" is added if it is not
    // there. So ".." becomes "...dart", and "a/", with nothing after the slash, becomes ".dart". A
    // colon or a NUL in that last part is refused, while the colon in "C:\Windows\evil.dart" goes
    // away with the folders. The NUL case passes its length, 10, because the text would otherwise
    // end at the NUL.
    const Case cases[] = {
        {QStringLiteral(".."), QStringLiteral("...dart")},
        {QStringLiteral("../evil.dart"), QStringLiteral("evil.dart")},
        {QStringLiteral("..\\..\\evil"), QStringLiteral("evil.dart")},
        {QStringLiteral("../../../../../tmp/evil.dart"), QStringLiteral("evil.dart")},
        {QStringLiteral("/etc/evil.dart"), QStringLiteral("evil.dart")},
        {QStringLiteral("\\\\server\\share\\evil.dart"), QStringLiteral("evil.dart")},
        {QStringLiteral("C:\\Windows\\evil.dart"), QStringLiteral("evil.dart")},
        {QStringLiteral("C:evil.dart"), QString()},
        {QStringLiteral("evil.dart:stream"), QString()},
        {QStringLiteral("a/"), QStringLiteral(".dart")},
        {QStringLiteral("/"), QStringLiteral(".dart")},
        {QString::fromUtf16(u"ev\0il.dart", 10), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Removes the previous case's file, so the listing below shows only what this case wrote.
        // Saving creates lib again.
        QDir(lib()).removeRecursively();
        ConsoleCapture console;
        await(CodeApplier::saveFiles(project, record({{c.name, QStringLiteral("code")}})));
        const QString consoleText = console.text();
        if (c.written.isEmpty()) {
            // The listing covers the whole temporary root and not just lib, so a refused name must
            // leave no file in the folders above it either.
            EXPECT_TRUE(filesUnder(root.path()).isEmpty());
            EXPECT_TRUE(consoleText.startsWith(QLatin1String("Error saving file ")))
                << consoleText.toStdString();
        } else {
            // Comparing the full list checks two things at once: the file is in lib under the
            // expected name, and there is no second one beside it.
            EXPECT_EQ(filesUnder(root.path()),
                      QStringList{QStringLiteral("projects/app/lib/") + c.written});
        }
    }
}

TEST_F(CodeApplierTest, AFailingWriteIsLoggedAndTheOthersAreWritten)
{
    // A folder that already has the file's name makes the write fail.
    QDir().mkpath(lib(QStringLiteral("taken.dart")));
    ConsoleCapture console;
    // The failing file comes first, so finding ok.dart on disk shows that the loop went on. The
    // await also shows that the failure is not thrown.
    await(CodeApplier::saveFiles(project,
                                 record({{QStringLiteral("taken.dart"), QStringLiteral("x")},
                                         {QStringLiteral("ok.dart"), QStringLiteral("y")}})));
    const QStringList lines = console.lines();
    // Fatal, because the next check indexes the list.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Error saving file ") +
                                    QDir::toNativeSeparators(lib(QStringLiteral("taken.dart"))) +
                                    QStringLiteral(": FileSystemException: ")))
        << lines[0].toStdString();
    EXPECT_EQ(readUtf8File(lib(QStringLiteral("ok.dart"))), QStringLiteral("y"));
}

TEST_F(CodeApplierTest, DependenciesGoIntoTheDefaultPubspecAndAreFetchedOnce)
{
    ConsoleCapture console;
    // The names are trimmed and the empty one is dropped before the log line, which still shows
    // http twice; the duplicate goes only when entries are added.
    await(CodeApplier::applyDependencies(
        project, record({}, QStringList{QStringLiteral(" http "), QString(),
                                        QStringLiteral("provider"), QStringLiteral("http")})));
    const QStringList lines = console.lines();
    // New entries carry no version and go directly after the last default dependency. If the
    // default text lost its cupertino_icons line, the replacement would do nothing and the
    // comparison would fail.
    QString expected = PubspecDependencies::defaultPubspec();
    expected.replace(QLatin1String("  cupertino_icons: ^1.0.2\n"),
                     QLatin1String("  cupertino_icons: ^1.0.2\n  http:\n  provider:\n"));
    EXPECT_EQ(readUtf8File(pubspec()), expected);
    // Two new packages still lead to a single fetch.
    EXPECT_EQ(sdk.commandLines(), QStringList{QStringLiteral("flutter pub get")});
    ASSERT_EQ(sdk.calls().size(), 1);
    // Both sides are resolved first, since a temporary folder may be reached through a symbolic
    // link and the two spellings would then differ.
    EXPECT_EQ(QFileInfo(sdk.calls()[0].workingDirectory).canonicalFilePath(),
              QFileInfo(project).canonicalFilePath());
    // The stand-in's own output comes through the command runner; the service's lines are these.
    QStringList own;
    // Lines are picked by how they begin. "Error" is among the prefixes, so an unexpected error
    // line ends up in the list and fails the comparison.
    for (const QString &line : lines) {
        if (!line.startsWith(u'$') &&
            (line.startsWith(QLatin1String("Processing")) ||
             line.startsWith(QLatin1String("Adding")) ||
             line.startsWith(QLatin1String("Updated")) ||
             line.startsWith(QLatin1String("Success")) ||
             line.startsWith(QLatin1String("No new")) || line.startsWith(QLatin1String("Error"))))
            own.append(line);
    }
    // The entries are logged as they stand in the file, with their two-space indent, which
    // explains the three spaces before "http:".
    EXPECT_EQ(
        own, (QStringList{
                 QStringLiteral("Processing dependencies: [http, provider, http]"),
                 QStringLiteral("Adding new dependency: http"),
                 QStringLiteral("Adding new dependency: provider"),
                 QStringLiteral("Updated pubspec.yaml with new dependencies:   http:,   provider:"),
                 QStringLiteral("Successfully ran flutter pub get")}));
}

TEST_F(CodeApplierTest, NothingNewChangesNothingAndRunsNothing)
{
    // sdk appears here only as a key nested under flutter, yet asking for it counts as nothing
    // new, just like http, which is a direct entry.
    const QString text =
        QStringLiteral("name: app\ndependencies:\n  flutter:\n    sdk: flutter\n  http: ^1.0.0\n");
    writeUtf8FileAtomically(pubspec(), text);
    // Writing the same text again would not show in the content, but it can show in the
    // modification time.
    const QDateTime before = QFileInfo(pubspec()).lastModified();
    ConsoleCapture console;
    await(CodeApplier::applyDependencies(
        project, record({}, QStringList{QStringLiteral("http"), QStringLiteral("sdk")})));
    // An absent dependency list is treated like an empty one and logged as [].
    await(CodeApplier::applyDependencies(project, record({}, std::nullopt)));
    EXPECT_EQ(console.lines(), (QStringList{QStringLiteral("Processing dependencies: [http, sdk]"),
                                            QStringLiteral("No new dependencies to add"),
                                            QStringLiteral("Processing dependencies: []"),
                                            QStringLiteral("No new dependencies to add")}));
    EXPECT_EQ(readUtf8File(pubspec()), text);
    EXPECT_EQ(QFileInfo(pubspec()).lastModified(), before);
    EXPECT_TRUE(sdk.calls().isEmpty());

    // Without a pubspec on disk the default one stays in memory.
    QFile::remove(pubspec());
    ConsoleCapture again;
    // flutter is already in the default text, so there is no new entry that would cause a write.
    await(CodeApplier::applyDependencies(project,
                                         record({}, QStringList{QStringLiteral("flutter")})));
    EXPECT_FALSE(QFileInfo::exists(pubspec()));
}

TEST_F(CodeApplierTest, AFailingPubGetOnlyReachesTheConsole)
{
    // The error text has no line end, so the message logged next continues on the same line. That
    // is why the expected text below runs "network down" and "Error" together.
    sdk.failOn(QStringLiteral("pub get"), 66, QStringLiteral("network down"));
    ConsoleCapture console;
    await(CodeApplier::applyDependencies(project, record({}, QStringList{QStringLiteral("http")})));
    const QString text = console.text();
    // The child's own error output is echoed to the console first, as it came.
    EXPECT_TRUE(text.contains(
        QLatin1String("\nnetwork downError running flutter pub get: ShellException(")))
        << text.toStdString();
    // The pubspec is written before the fetch, and a failed fetch does not take the new entry
    // back.
    EXPECT_TRUE(readUtf8File(pubspec()).contains(QLatin1String("\n  http:\n")));
}

TEST_F(CodeApplierTest, AStopOfPubGetPassesOut)
{
    struct Case
    {
        const char *name;
        bool stopFirst;
    };
    const Case cases[] = {{"a stop while pub get runs", false},
                          {"a stop before pub get would start", true}};
    sdk.setDelay(30);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A control that was stopped stays stopped, as the second case relies on, so each case
        // needs a new one.
        const auto control = std::make_shared<OperationControl>();
        // The first case leaves http in the pubspec. Without the removal the second would find
        // nothing new to add and never get as far as pub get.
        QFile::remove(pubspec());
        if (c.stopFirst)
            control->stop();
        ConsoleCapture console;
        // The task is kept instead of awaited at once, because in the first case the stop has to
        // come while it is under way. It starts running on creation, and qWaitFor keeps the event
        // loop turning for it.
        QCoro::Task<> apply = CodeApplier::applyDependencies(
            project, record({}, QStringList{QStringLiteral("http")}), control);
        if (!c.stopFirst) {
            ASSERT_TRUE(QTest::qWaitFor([&control] { return control->any(); }, 10000));
            control->stop();
        }
        // Unlike a failing pub get, which is only logged, a stop has to reach the caller as an
        // exception.
        EXPECT_THROW(await(std::move(apply)), StoppedByUser);
        EXPECT_FALSE(console.text().contains(QLatin1String("Error running flutter pub get")));
    }
}

TEST_F(CodeApplierTest, AnUnreadablePubspecFailsTheOperation)
{
    // A folder in place of the pubspec exists but cannot be read as a file. This error comes out
    // of the operation, and no fetch is started, whereas a missing pubspec is replaced by the
    // default text.
    QDir().mkpath(pubspec());
    ConsoleCapture console;
    EXPECT_TRUE(failureOf(CodeApplier::applyDependencies(
                              project, record({}, QStringList{QStringLiteral("http")})))
                    .startsWith(QLatin1String("FileSystemException: ")));
    EXPECT_TRUE(sdk.calls().isEmpty());
}

TEST_F(CodeApplierTest, CurrentCodeHoldsTheNonEmptyDartFilesDirectlyInLib)
{
    // There is no lib folder yet. The answer is an ordinary record with an empty dependency list,
    // not an exception.
    EXPECT_EQ(
        await(CodeApplier::currentCode(project)),
        (GeneratedCode{{}, QStringList(), QStringLiteral("No project files found"), std::nullopt}));

    // Only main.dart qualifies. The others each miss one condition: whitespace only, where a
    // no-break space counts as blank, another extension, an extension in capitals, a place in a
    // subfolder, and a folder with a file's name.
    writeUtf8FileAtomically(lib(QStringLiteral("main.dart")), QStringLiteral("void main() {}\n"));
    writeUtf8FileAtomically(lib(QStringLiteral("empty.dart")), QStringLiteral(" \n\u00a0"));
    writeUtf8FileAtomically(lib(QStringLiteral("notes.txt")), QStringLiteral("text"));
    writeUtf8FileAtomically(lib(QStringLiteral("upper.DART")), QStringLiteral("x"));
    writeUtf8FileAtomically(lib(QStringLiteral("screens/home.dart")),
                            QStringLiteral("class Home {}"));
    QDir().mkpath(lib(QStringLiteral("folder.dart")));
    const GeneratedCode current = await(CodeApplier::currentCode(project));
    // Once files are found the dependencies are absent instead of empty: the pubspec is not
    // consulted for them.
    EXPECT_EQ(current,
              (GeneratedCode{{{QStringLiteral("main.dart"), QStringLiteral("void main() {}\n")}},
                             std::nullopt,
                             QStringLiteral("Current project code"),
                             std::nullopt}));
    // Absent fields are left out of the JSON text altogether and not written as null.
    EXPECT_EQ(
        current.toJsonText(),
        QStringLiteral(
            R"({"Code":[{"filename":"main.dart","code":"void main() {}\n"}],"Instruction":"Current project code"})"));
}

TEST_F(CodeApplierTest, CurrentCodeTurnsAReadFailureIntoARecordWithoutFiles)
{
    writeUtf8FileAtomically(lib(QStringLiteral("main.dart")), QStringLiteral("ok"));
    // The byte E9 opens a three-byte UTF-8 sequence but nothing follows it, so decoding fails. The
    // raw writer is used because the text writer would encode the character properly.
    writeFileAtomically(lib(QStringLiteral("bad.dart")), QByteArray("caf\xe9"));
    ConsoleCapture console;
    const GeneratedCode current = await(CodeApplier::currentCode(project));
    const QString text = console.text();
    // One unreadable file empties the whole result: main.dart, which is readable, is not returned
    // either.
    EXPECT_TRUE(current.files.isEmpty());
    EXPECT_EQ(current.dependencies, std::optional<QStringList>(QStringList()));
    EXPECT_TRUE(current.instruction.startsWith(
        QLatin1String("Error reading project files: FileSystemException: ")));
    // Console and instruction carry the same error detail after different prefixes, so the
    // expected line is built by cutting one prefix off and putting the other in front.
    EXPECT_EQ(text,
              QStringLiteral("Error getting current code JSON: ") +
                  current.instruction.mid(QStringLiteral("Error reading project files: ").size()) +
                  u'\n');
}

TEST_F(CodeApplierTest, MergeKeepsPlacesAndAppendsNewFiles)
{
    for (const char *name : {"a.dart", "b.dart", "c.dart"})
        writeUtf8FileAtomically(lib(QLatin1String(name)),
                                QLatin1String("old ") + QLatin1String(name));
    // Directory order is the file system's; the merge keeps whatever it is.
    const GeneratedCode current = await(CodeApplier::currentCode(project));
    // Fatal, because the next line takes the entry at index 1.
    ASSERT_EQ(current.files.size(), 3);
    // The middle entry is the one replaced, so a merge that moved it to the front or the end would
    // be noticed.
    const QString second = current.files[1].filename;

    ConsoleCapture console;
    // The update has one file that exists and one that does not, and two spellings of http that
    // become one once trimmed.
    GeneratedCode update = record(
        {{second, QStringLiteral("new")}, {QStringLiteral("d.dart"), QStringLiteral("added")}},
        QStringList{QStringLiteral(" http"), QStringLiteral("http "), QStringLiteral("provider")});
    const GeneratedCode merged = await(CodeApplier::mergeWithCurrent(project, update));
    EXPECT_EQ(console.lines(), (QStringList{QStringLiteral("Updated/Added file: ") + second,
                                            QStringLiteral("Updated/Added file: d.dart")}));
    QList<GeneratedFile> files = current.files;
    files[1].code = QStringLiteral("new");
    files.append({QStringLiteral("d.dart"), QStringLiteral("added")});
    // The instruction comes from the update and not from the current code, and the last field,
    // absent in the update, is set to "success".
    EXPECT_EQ(merged,
              (GeneratedCode{files, QStringList{QStringLiteral("http"), QStringLiteral("provider")},
                             QStringLiteral("Parsed from single API response"),
                             QStringLiteral("success")}));

    // An empty instruction in the update is replaced by a fixed text, not by that of the current
    // code.
    update.instruction.clear();
    EXPECT_EQ(await(CodeApplier::mergeWithCurrent(project, update)).instruction,
              QStringLiteral("Updated project code"));
}

TEST_F(CodeApplierTest, ReadsTheMainFileAndTheExplanation)
{
    // A missing main file reads as empty text, while a missing explanation is an error, so callers
    // have to handle the two differently.
    EXPECT_EQ(await(CodeApplier::readMainFile(project)), QString());
    EXPECT_EQ(failureOf(CodeApplier::readExplanation(project)),
              QStringLiteral("Exception: File not found: _Explanation.dart"));
    // The accented letter takes two bytes in UTF-8, so decoding it as a one-byte encoding would
    // show up in the comparison.
    writeUtf8FileAtomically(lib(QStringLiteral("main.dart")), QStringLiteral("main é"));
    writeUtf8FileAtomically(lib(QStringLiteral("_Explanation.dart")), QStringLiteral("// why"));
    EXPECT_EQ(await(CodeApplier::readMainFile(project)), QStringLiteral("main é"));
    EXPECT_EQ(await(CodeApplier::readExplanation(project)), QStringLiteral("// why"));
}

} // namespace
