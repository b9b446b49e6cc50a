// The project history on real folders: what a snapshot holds and leaves out, what a restore
// brings back, removes and leaves alone, and that a project's own git repository never notices.

#include "project_history_fixture.h"

#include "core/errors.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

using ProjectHistoryTest = ProjectHistoryFixture;

// The project here is a git repository itself, so two histories sit in one folder. The test takes
// the state of ".git" after the first commit, records twice, restores once, and then asks both the
// folder and git whether anything shows.
TEST_F(ProjectHistoryTest, AProjectsOwnRepositoryIsNeverTouchedAndSeesNothingOfTheHistory)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    write("lib/main.dart", "void main() {}\n");
    write(".gitignore", "/build/\n");
    GitCommand::initCommitted(dir.path());
    // Taken after the initial commit and before the first record, so that a difference found later
    // can come from the history alone.
    const auto before = GitCommand::filesUnder(dir.filePath(QStringLiteral(".git")));

    const std::optional<QString> first = history.record(QStringLiteral("Update App"));
    ASSERT_TRUE(first);
    EXPECT_FALSE(recordedFiles(*first).contains(QStringLiteral(".git/HEAD")));
    write("lib/main.dart", "void main() { changed(); }\n");
    write("lib/added.dart", "// added\n");
    history.record(QStringLiteral("Save"));
    history.restore(*first);

    EXPECT_EQ(read("lib/main.dart"), "void main() {}\n");
    EXPECT_FALSE(exists("lib/added.dart"));
    EXPECT_TRUE(GitCommand::filesUnder(dir.filePath(QStringLiteral(".git"))) == before);
    // Empty output means that the restored files equal the commit and that the history's own
    // folder is not listed, even with untracked files shown. The status comes after the comparison
    // of ".git", since git status may itself rewrite the index there.
    EXPECT_EQ(GitCommand::run(dir.path(), {QStringLiteral("status"), QStringLiteral("--porcelain"),
                                           QStringLiteral("--untracked-files=all")}),
              QString());
}

// Eleven files with the same content are written beside the two .gitignore files, and four of them
// are recorded. The log and local.properties fall to the rules written here. The build folders,
// .dart_tool, .gradle and .idea have no rule in these files, so the history must leave them out by
// itself.
TEST_F(ProjectHistoryTest, RecordsWhatGitWouldAndNeverBuildOutputToolCachesOrIgnoredFiles)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    write(".gitignore", "*.log\n");
    write("android/.gitignore", "local.properties\n");
    for (const char *path : {"lib/main.dart", "pubspec.yaml", "android/app/build.gradle",
                             "assets/images/logo.png", "build/app.apk", "android/app/build/out.dex",
                             ".dart_tool/package_config.json", "android/.gradle/cache.bin",
                             ".idea/workspace.xml", "debug.log", "android/local.properties"})
        write(QString::fromLatin1(path), "x");

    const std::optional<QString> id = history.record(QStringLiteral("Generate App"));
    ASSERT_TRUE(id);
    // The list is in git's own sorted order. android/app/build.gradle must be in it although it
    // starts like the excluded folder android/app/build: the exclusion goes by the whole folder
    // name.
    EXPECT_EQ(recordedFiles(*id),
              (QStringList{".gitignore", "android/.gitignore", "android/app/build.gradle",
                           "assets/images/logo.png", "lib/main.dart", "pubspec.yaml"}));
}

// An empty optional means that nothing was recorded, which is no failure. Callers that dereference
// the result of record() must therefore know that a file has changed.
TEST_F(ProjectHistoryTest, ARecordThatFindsNothingChangedAddsNothing)
{
    write("lib/main.dart", "a");
    write("build/out", "1");
    const std::optional<QString> first = history.record(QStringLiteral("Save"));
    ASSERT_TRUE(first);
    EXPECT_EQ(history.record(QStringLiteral("Save")), std::nullopt);
    // Rewritten with the same bytes, and output written: still nothing to record.
    write("lib/main.dart", "a");
    write("build/out", "2");
    EXPECT_EQ(history.record(QStringLiteral("Build")), std::nullopt);
    ASSERT_EQ(history.snapshots().size(), 1u);
    EXPECT_EQ(history.snapshots()[0].id, *first);

    write("lib/main.dart", "b");
    EXPECT_TRUE(history.record(QStringLiteral("Save")));
    EXPECT_EQ(history.snapshots().size(), 2u);
}

// The count of a snapshot compares it with the next newer one, and for the newest with the files
// on disk. So the label "Update App" shows 2 for the edits made after it was recorded, and
// "Version" shows 3: one file added, one deleted, one changed.
TEST_F(ProjectHistoryTest, SnapshotsAreNewestFirstWithLabelTimeAndTheFilesTheirOperationChanged)
{
    // One second back, because a time kept in whole seconds may be cut to a moment just before the
    // test began.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    write("lib/main.dart", "1");
    write("lib/a.dart", "1");
    history.record(QStringLiteral("Update App")); // then 2 files change
    write("lib/main.dart", "2");
    write("lib/a.dart", "2");
    history.record(QStringLiteral("Version")); // then 1 added, 1 deleted, 1 changed
    write("lib/b/new.dart", "3");
    QFile::remove(dir.filePath(QStringLiteral("lib/a.dart")));
    write("lib/main.dart", "3");
    history.record(QStringLiteral("Delete File")); // nothing since

    const std::vector<HistorySnapshot> snapshots = history.snapshots();
    ASSERT_EQ(snapshots.size(), 3u);
    const std::vector<std::pair<QString, int>> expected{
        {"Delete File", 0}, {"Version", 3}, {"Update App", 2}};
    QSet<QString> ids;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshots[i].label, expected[i].first);
        EXPECT_EQ(snapshots[i].filesChanged, expected[i].second);
        EXPECT_GE(snapshots[i].id.size(), 7);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[0-9a-f]+$")).match(snapshots[i].id).hasMatch());
        EXPECT_GE(snapshots[i].time, start);
        EXPECT_LE(snapshots[i].time, QDateTime::currentDateTime());
        ids.insert(snapshots[i].id);
    }
    EXPECT_EQ(ids.size(), 3);

    // The newest counts the files as they are now, untracked ones among them.
    write("lib/main.dart", "4");
    write("notes.txt", "new");
    // The edited lib/main.dart and the new notes.txt make 2, where the same snapshot counted 0
    // before.
    EXPECT_EQ(history.snapshots()[0].filesChanged, 2);
}

// Each kind of change gets its own file: edited, deleted, binary, added in a new folder, build
// output and ignored. The restore is then undone, which shows that it loses nothing the history
// can hold.
TEST_F(ProjectHistoryTest, RestoreBringsBackRecordedFilesRemovesLaterOnesAndKeepsIgnoredOnes)
{
    // The length is given because the bytes contain zeros. Without it the array would end at the
    // first byte and the test would compare empty content.
    const QByteArray binary("\x00\xff\x01\x89PNG\r\n\x1a\n\x00", 12);
    write(".gitignore", "secret.env\n");
    write("lib/main.dart", "before");
    write("lib/gone.dart", "kept");
    write("assets/icon.png", binary);
    write("secret.env", "KEY=1");
    const QString before = *history.record(QStringLiteral("Update App"));

    // What the operation did: changes, a deletion, additions in a new sub-folder.
    write("lib/main.dart", "after");
    QFile::remove(dir.filePath(QStringLiteral("lib/gone.dart")));
    write("assets/icon.png", QByteArray(binary).append("changed"));
    write("lib/screens/home/home.dart", "new");
    write("build/app.apk", "output");
    write("secret.env", "KEY=2");

    // Five characters in upper case: an id may be shortened and its case does not matter. The
    // snapshot returned carries the full id.
    const HistorySnapshot restored = history.restore(before.left(5).toUpper());
    EXPECT_EQ(restored.id, before);
    EXPECT_EQ(restored.label, QStringLiteral("Update App"));
    EXPECT_EQ(read("lib/main.dart"), "before");
    EXPECT_EQ(read("lib/gone.dart"), "kept");
    EXPECT_EQ(read("assets/icon.png"), binary);
    EXPECT_FALSE(exists("lib/screens/home/home.dart"));
    EXPECT_FALSE(exists("lib/screens"));
    EXPECT_EQ(read("build/app.apk"), "output");
    EXPECT_EQ(read("secret.env"), "KEY=2");

    // The restore was recorded first, so it is undone in turn.
    const std::vector<HistorySnapshot> snapshots = history.snapshots();
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].label, QStringLiteral("Restore"));
    // main.dart, gone.dart, icon.png and home.dart. The build output and the ignored secret.env
    // changed too but do not count.
    EXPECT_EQ(snapshots[0].filesChanged, 4);
    // The newest snapshot is the one the restore took of the files before it changed them, so
    // going back to it brings the operation's result back. The undo records the current state
    // first as well, which makes the third snapshot.
    const HistorySnapshot undone = history.restoreLast();
    EXPECT_EQ(undone.label, QStringLiteral("Restore"));
    EXPECT_EQ(read("lib/main.dart"), "after");
    EXPECT_FALSE(exists("lib/gone.dart"));
    EXPECT_EQ(read("lib/screens/home/home.dart"), "new");
    EXPECT_EQ(history.snapshots().size(), 3u);
    // The history stays one line: the next record goes on top.
    write("lib/main.dart", "later");
    EXPECT_TRUE(history.record(QStringLiteral("Save")));
    EXPECT_EQ(history.snapshots()[0].label, QStringLiteral("Save"));
    EXPECT_EQ(history.snapshots().size(), 4u);
}

// Both situations are covered: a project without any history yet, and one with a snapshot and an
// unrecorded edit.
TEST_F(ProjectHistoryTest, RestoringAnUnknownSnapshotSaysSoAndChangesNothing)
{
    write("lib/main.dart", "a");
    const auto expectFailure = [this](const QString &id, const QString &message) {
        try {
            history.restore(id);
            ADD_FAILURE() << "no failure for " << id.toStdString();
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), message);
        }
    };
    expectFailure(QStringLiteral("abc1234"), QStringLiteral("No snapshot with id abc1234"));
    // Looking for a snapshot must not create the history folder.
    EXPECT_FALSE(exists(ProjectHistory::folderName));
    EXPECT_TRUE(history.snapshots().empty());
    EXPECT_THROW(history.restoreLast(), Failure);

    history.record(QStringLiteral("Save"));
    write("lib/main.dart", "b");
    expectFailure(QStringLiteral("zzzzzzz"), QStringLiteral("No snapshot with id zzzzzzz"));
    // The empty id is a prefix of whatever id exists, so it has to be refused and not matched to
    // the single snapshot.
    expectFailure(QString(), QStringLiteral("No snapshot with id "));
    EXPECT_EQ(read("lib/main.dart"), "b");
    // A refused restore adds no "Restore" snapshot either, although main.dart differs from the
    // last record.
    EXPECT_EQ(history.snapshots().size(), 1u);
}

// record() returns nothing here and does not throw, and it must not create the folder, which would
// hide the missing project from the operation that follows.
TEST_F(ProjectHistoryTest, AMissingProjectFolderIsLeftToTheOperationToReport)
{
    const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
    ProjectHistory missing(nowhere);
    EXPECT_EQ(missing.record(QStringLiteral("Save")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_TRUE(missing.snapshots().empty());
}

} // namespace
