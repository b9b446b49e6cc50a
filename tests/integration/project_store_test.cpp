/*
 * Exercises ProjectStore on real folders: a test prepares or inspects directories around the path
 * projectsRoot() returns, calls the store, then checks both the result and what is left on disk.
 * Most store calls give tasks, which await runs for their value and failureOf turns into the
 * error's text, an empty string meaning success. Where creation is tested, FakeSdk takes the place
 * of the flutter command and logs its calls, so a test can also show that a refused request ran
 * nothing. The fixture clears the root before each test, but folders placed beside the root stay.
 */
#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/platform.h"
#include "projects/project_store.h"
#include "support/console_capture.h"
#include "support/event_loop_watch.h"
#include "support/fake_sdk.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

class ProjectStoreTest : public ::testing::Test
{
protected:
    // Removing the whole root, not just its contents, means a test starts with no root at all. The
    // first listing test depends on that, and leftovers would also upset the exact lists and
    // "already exists" checks.
    void SetUp() override { QDir(ProjectStore::projectsRoot()).removeRecursively(); }
};

} // namespace

TEST_F(ProjectStoreTest, ListingCreatesTheRootAndShowsFoldersNewestFirst)
{
    const QString root = ProjectStore::projectsRoot();
    EXPECT_TRUE(root.endsWith(u"/Documents/quelvo_dev/projects"_qs));
    // The root does not exist yet, so this call has to create it as well as return an empty list;
    // the next check sees the folder it made.
    EXPECT_TRUE(await(ProjectStore::listProjects()).isEmpty());
    EXPECT_TRUE(QFileInfo(root).isDir());

    QDir().mkpath(root + u"/older"_qs);
    // Status-change times have a resolution the file system chooses: wait until a change made
    // now gets a later time than the older folder's.
    const QDateTime older = QFileInfo(root + u"/older"_qs).metadataChangeTime();
    // The probe sits in the root's parent, so it cannot turn up in the listing.
    const QString probe = QFileInfo(root).path() + u"/probe"_qs;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            writeFileAtomically(probe, "probe");
            return QFileInfo(probe).metadataChangeTime() > older;
        },
        5000));
    // Made only after the probe got a later time than "older", so the two folders cannot tie and
    // the expected order is fixed.
    QDir().mkpath(root + u"/newer"_qs);
    writeFileAtomically(root + u"/notes.txt"_qs, "a file is not a project");
    // A link to a folder looks like a folder when followed. The expected list has two names, so
    // neither this link nor the text file may count as a project.
    QFile::link(root + u"/older"_qs, root + u"/link"_qs);
    EXPECT_EQ(await(ProjectStore::listProjects()), (QStringList{u"newer"_qs, u"older"_qs}));
}

TEST_F(ProjectStoreTest, ListingFailureGivesAConsoleLineAndAnEmptyList)
{
    // A file where the root should be: the root cannot be created.
    const QString root = ProjectStore::projectsRoot();
    // Only the parent is created, which leaves the root's own path free for the file.
    QDir().mkpath(QFileInfo(root).path());
    writeFileAtomically(root, "in the way");
    ConsoleCapture console;
    EXPECT_TRUE(await(ProjectStore::listProjects()).isEmpty());
    EXPECT_TRUE(console.text().startsWith(u"Error fetching projects: "_qs))
        << console.text().toStdString();
    // SetUp removes a directory tree, not a plain file at that path, so this test has to clear its
    // own obstacle or later tests could not create the root.
    QFile::remove(root);
}

TEST_F(ProjectStoreTest, CreateChecksTheNameThenTheFolderThenRunsFlutterCreate)
{
    FakeSdk sdk;
    struct Case
    {
        QString name;
        QString failure;
    };
    const Case refused[] = {
        {u"my-app"_qs,
         u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
        {u"../escape"_qs,
         u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
        {u"a/b"_qs, u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
        {u"a\\b"_qs,
         u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
        {u".."_qs, u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
        {QString(), u"Exception: Invalid project name (use letters, numbers, underscores only)"_qs},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(failureOf(ProjectStore::createProject(c.name)), c.failure);
    }
    // Six refusals and still an empty log: the name is checked before any command starts.
    EXPECT_TRUE(sdk.calls().isEmpty());

    EXPECT_EQ(failureOf(ProjectStore::createProject(u"my_app2"_qs)), QString());
    EXPECT_EQ(sdk.commandLines(), QStringList{u"flutter create my_app2"_qs});
    // The command line gives the folder as a bare name, so the working directory decides where the
    // project lands.
    EXPECT_EQ(sdk.calls().first().workingDirectory, ProjectStore::projectsRoot());
    EXPECT_TRUE(QFileInfo::exists(ProjectStore::projectPath(u"my_app2"_qs) + u"/pubspec.yaml"_qs));

    // Without this the first, successful create would still be in the log and the empty check
    // below would fail.
    sdk.clearLog();
    EXPECT_EQ(failureOf(ProjectStore::createProject(u"my_app2"_qs)),
              u"Exception: Project already exists"_qs);
    EXPECT_TRUE(sdk.calls().isEmpty());
}

TEST_F(ProjectStoreTest, AFolderNameThatIsNoDartPackageNameGetsAProjectNameOfItsOwn)
{
    FakeSdk sdk;
    struct Case
    {
        QString folder;
        QString command;
        QString package;
    };
    // A usable name passes unchanged and without the option. Otherwise the package name is the
    // folder's in lower case, with "app_" in front if that is still unusable: "MyApp" becomes
    // "myapp", but "2048game" starts with a digit, "class" is a reserved word, and "Flutter" gives
    // "flutter", so these three get the prefix.
    const Case cases[] = {
        {u"my_app"_qs, u"flutter create my_app"_qs, u"my_app"_qs},
        {u"MyApp"_qs, u"flutter create --project-name myapp MyApp"_qs, u"myapp"_qs},
        {u"2048game"_qs, u"flutter create --project-name app_2048game 2048game"_qs,
         u"app_2048game"_qs},
        {u"class"_qs, u"flutter create --project-name app_class class"_qs, u"app_class"_qs},
        {u"Flutter"_qs, u"flutter create --project-name app_flutter Flutter"_qs, u"app_flutter"_qs},
        {u"_Tools"_qs, u"flutter create --project-name _tools _Tools"_qs, u"_tools"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        sdk.clearLog();
        ASSERT_EQ(failureOf(ProjectStore::createProject(c.folder)), QString());
        EXPECT_EQ(sdk.commandLines(), QStringList{c.command});
        const QString pubspec = ProjectStore::projectPath(c.folder) + u"/pubspec.yaml"_qs;
        // The line break in the expected text pins the whole name: "name: myapp2" would not pass
        // for "myapp".
        EXPECT_TRUE(readUtf8File(pubspec).startsWith(u"name: "_qs + c.package + u'\n'));
        // The listing goes by folder name, so "MyApp" must appear as such, not as "myapp".
        EXPECT_TRUE(await(ProjectStore::listProjects()).contains(c.folder));
    }
}

TEST_F(ProjectStoreTest, ANameTheUserMustMendIsTheirsAndNoCommandRuns)
{
    FakeSdk sdk;
    QDir().mkpath(ProjectStore::projectPath(u"taken"_qs));
    // Gives nullopt when the task succeeds, so an unexpected success compares unequal to Input and
    // fails the check instead of passing unnoticed.
    const auto kindOf = [](QCoro::Task<> &&task) -> std::optional<FailureKind> {
        try {
            await(std::move(task));
        } catch (const Error &error) {
            return error.kind();
        }
        return std::nullopt;
    };
    for (const QString &name : {u"my-app"_qs, QString(), u"taken"_qs}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(kindOf(ProjectStore::createProject(name)), FailureKind::Input);
    }
    for (const QString &name : {QString(), u".."_qs}) {
        SCOPED_TRACE(name.toStdString());
        // checkedProjectPath throws directly instead of through a task, so kindOf cannot be used
        // here.
        const auto kind = [&] {
            try {
                ProjectStore::checkedProjectPath(name);
            } catch (const Error &error) {
                return std::optional(error.kind());
            }
            return std::optional<FailureKind>();
        }();
        EXPECT_EQ(kind, FailureKind::Input);
    }
    EXPECT_TRUE(sdk.calls().isEmpty());
}

TEST_F(ProjectStoreTest, FailedCreateWrapsTheCommandFailure)
{
    FakeSdk sdk;
    // The exit code 3 set here must come back as "exitCode 3" inside the wrapped message.
    sdk.failOn(u"create"_qs, 3, u"boom"_qs);
    const QString failure = failureOf(ProjectStore::createProject(u"broken"_qs));
    EXPECT_TRUE(failure.startsWith(u"Exception: Failed to create project: ShellException("_qs))
        << failure.toStdString();
    EXPECT_TRUE(
        failure.contains(u", exitCode 3, workingDirectory: "_qs + ProjectStore::projectsRoot()));
}

TEST_F(ProjectStoreTest, DeleteRemovesOnlyProjectFolders)
{
    const QString root = ProjectStore::projectsRoot();
    QDir().mkpath(root + u"/doomed/lib"_qs);
    writeFileAtomically(root + u"/doomed/lib/main.dart"_qs, "x");
    EXPECT_EQ(failureOf(ProjectStore::deleteProject(u"doomed"_qs)), QString());
    EXPECT_FALSE(QFileInfo::exists(root + u"/doomed"_qs));

    // Names that step out of the root, and links, never delete anything.
    const QString outside = QFileInfo(root).path() + u"/keep"_qs;
    // Placed beside the root, so "../keep" really leads to an existing folder and a deletion that
    // followed it would be noticed.
    QDir().mkpath(outside);
    QFile::link(outside, root + u"/alias"_qs);
    // Joined to the root, "." and the empty name would mean the root itself and ".." its parent.
    // All six names give the same message, whether the folder is absent or the name is refused.
    for (const QString &name :
         {u"missing"_qs, u"../keep"_qs, u".."_qs, u"."_qs, QString(), u"alias"_qs}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(failureOf(ProjectStore::deleteProject(name)),
                  u"Exception: Project does not exist"_qs);
    }
    EXPECT_TRUE(QFileInfo(outside).isDir());
    EXPECT_TRUE(QFileInfo(root).isDir());
}

TEST_F(ProjectStoreTest, DeletingALargeProjectKeepsTheEventLoopRunning)
{
    // A built project: 20,000 files in nested folders, some hidden, a read-only one and a link
    // to a folder outside, which must survive.
    const QString project = ProjectStore::projectPath(u"built"_qs);
    // 200 folders of 100 files make the 20,000. Every tenth file gets a leading dot, so 0, 10, 20
    // and so on are hidden, 2,000 in all, while "f1" in folder 0 keeps the plain name used below.
    for (int folder = 0; folder < 200; ++folder) {
        const QString path = project + u"/build/intermediates/"_qs + QString::number(folder);
        QDir().mkpath(path);
        for (int file = 0; file < 100; ++file) {
            QFile out(path + (file % 10 == 0 ? u"/.f"_qs : u"/f"_qs) + QString::number(file));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        }
    }
    const QString readOnly = project + u"/build/intermediates/0/f1"_qs;
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    const QString outside = QFileInfo(ProjectStore::projectsRoot()).path() + u"/kept"_qs;
    QDir().mkpath(outside);
    writeFileAtomically(outside + u"/file"_qs, "kept");
    QFile::link(outside, project + u"/linked"_qs);

    EventLoopWatch watch;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(failureOf(ProjectStore::deleteProject(u"built"_qs)), QString());
    const qint64 took = clock.elapsed();
    const qint64 gap = watch.longestGap();
    std::cout << "deleting 20,000 files took " << took << " ms; the event loop ran "
              << watch.turns() << " times, at most " << gap << " ms apart\n";
    // The limit is on the longest pause between turns of the event loop, not on the total time,
    // which is only printed.
    EXPECT_LE(gap, 50);
    EXPECT_FALSE(QFileInfo::exists(project));
    // Reading the content back shows that the link was removed without being followed.
    EXPECT_EQ(fileBytes(outside + u"/file"_qs), QByteArray("kept"));
}

TEST_F(ProjectStoreTest, AProjectThatCannotBeDeletedWholeFails)
{
    // A folder we may not write in keeps its files; the rest goes, and the failure names the
    // project.
    const QString project = ProjectStore::projectPath(u"stuck"_qs);
    QDir().mkpath(project + u"/locked"_qs);
    writeFileAtomically(project + u"/locked/file"_qs, "x");
    writeFileAtomically(project + u"/loose"_qs, "x");
    // Removing an entry needs write permission on its folder, not on the file. Read and execute
    // stay, so the folder can still be listed and entered.
    QFile::setPermissions(project + u"/locked"_qs, QFile::ReadOwner | QFile::ExeOwner);
    // A privileged user ignores these permissions, so the file is tried first; if it goes, the
    // situation cannot be set up and the test is skipped.
    if (QFile(project + u"/locked/file"_qs).remove())
        GTEST_SKIP() << "running with permission to delete anything";
    EXPECT_EQ(failureOf(ProjectStore::deleteProject(u"stuck"_qs)),
              u"Exception: Failed to delete project: "_qs +
                  FileSystemError(u"Deletion failed"_qs, project).toString());
    // Deletion carries on past the entry it cannot remove, so a failed delete may leave a partly
    // emptied project.
    EXPECT_FALSE(QFileInfo::exists(project + u"/loose"_qs));
    EXPECT_TRUE(QFileInfo::exists(project + u"/locked/file"_qs));
    // Write permission is given back so that the next SetUp can clear the root.
    QFile::setPermissions(project + u"/locked"_qs,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ProjectStoreTest, GeneratedCodeDecidesTheFirstScreen)
{
    const QString project = ProjectStore::projectPath(u"p"_qs);
    QDir().mkpath(project + u"/lib"_qs);
    auto opensOnWorkspace = [&] { return await(ProjectStore::hasGeneratedCode(u"p"_qs)); };
    EXPECT_FALSE(opensOnWorkspace()); // missing
    struct Case
    {
        QByteArray mainDart;
        bool generated;
    };
    // Both Dart texts call runApp(const MyApp()), yet only the second counts as generated, so that
    // call alone must not decide. An empty file and bytes that are not valid UTF-8 give false
    // rather than an error.
    const Case cases[] = {
        {"", false},
        {"import 'x';\nvoid main() { runApp(const MyApp()); }\n", false},
        {"void main() {\n  runApp(const MyApp());\n}\n", true},
        {"\xff\xfe not utf-8", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mainDart.constData());
        writeFileAtomically(project + u"/lib/main.dart"_qs, c.mainDart);
        EXPECT_EQ(opensOnWorkspace(), c.generated);
    }
}

TEST_F(ProjectStoreTest, ProjectTimeOfAMissingFolderIsNow)
{
    // One second of slack keeps small clock differences from failing the test, while an old
    // default such as the epoch would still be caught.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    EXPECT_GE(await(ProjectStore::projectTime(u"none"_qs)), before);
}
