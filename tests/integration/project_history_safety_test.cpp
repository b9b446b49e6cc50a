// A restore puts back only what the history holds: files the ignore rules leave out, folders with
// a repository of their own and whatever lies behind a link out of the project are never
// written, deleted or written through, and a folder with its own ".git" never stops the history.

#include "project_history_fixture.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>

namespace {

class HistoryRestoreSafetyTest : public ProjectHistoryFixture
{
protected:
    void link(const QString &target, const QString &relPath)
    {
        QDir(dir.path()).mkpath(QFileInfo(dir.filePath(relPath)).path());
        ASSERT_TRUE(QFile::link(target, dir.filePath(relPath))) << relPath.toStdString();
    }
    void removeFolder(const QString &relPath)
    {
        ASSERT_TRUE(QDir(dir.filePath(relPath)).removeRecursively());
    }
    QString linkTarget(const QString &relPath) const
    {
        const QFileInfo info(dir.filePath(relPath));
        return info.isSymbolicLink() ? info.symLinkTarget() : QString();
    }
};

TEST_F(HistoryRestoreSafetyTest, FilesTheIgnoreRulesLeaveOutAreNeverOverwrittenOrDeleted)
{
    write("lib/main.dart", "v1");
    write("config/local.json", "recorded");
    write("notes.txt", "recorded");
    write("data/seed.json", "recorded");
    const QString first = *history.record(QStringLiteral("Update App"));
    QFile::remove(dir.filePath(QStringLiteral("notes.txt")));
    removeFolder(QStringLiteral("data"));
    ASSERT_TRUE(history.record(QStringLiteral("Delete File")));

    // Then the user's own files under the same names, which the project now ignores.
    write(".gitignore", "config/local.json\nnotes.txt\n/data\n*.tmp\n");
    write("lib/main.dart", "v2");
    write("config/local.json", "mine"); // recorded before, ignored since
    write("notes.txt", "mine");         // where an older snapshot holds a file
    write("data", "mine");              // where an older snapshot holds a folder
    write("lib/gen/model.dart", "generated");
    write("lib/gen/cache.tmp", "mine"); // beside a file the restore removes

    history.restore(first);
    EXPECT_EQ(read("lib/main.dart"), "v1");
    EXPECT_FALSE(exists(".gitignore"));
    EXPECT_FALSE(exists("lib/gen/model.dart"));
    for (const char *path : {"config/local.json", "notes.txt", "data", "lib/gen/cache.tmp"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(path))).isFile());
        EXPECT_EQ(read(QString::fromLatin1(path)), "mine");
    }

    // Undone, the ignore rules and the update are back. The user's files, which the record
    // before the undo held (no rule excluded them then), are what the restored state leaves out:
    // they stay too.
    history.restoreLast();
    EXPECT_EQ(read("lib/main.dart"), "v2");
    EXPECT_EQ(read(".gitignore"), "config/local.json\nnotes.txt\n/data\n*.tmp\n");
    EXPECT_EQ(read("lib/gen/model.dart"), "generated");
    for (const char *path : {"config/local.json", "notes.txt", "data", "lib/gen/cache.tmp"})
        EXPECT_EQ(read(QString::fromLatin1(path)), "mine") << path;
}

TEST_F(HistoryRestoreSafetyTest, NothingIsWrittenThroughALinkToAFolderOutsideTheProject)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFileAtomically(outside.filePath(QStringLiteral("theme.dart")), "outside");
    writeFileAtomically(outside.filePath(QStringLiteral("include/api.h")), "outside");
    writeFileAtomically(outside.filePath(QStringLiteral("logo/mark.png")), "outside");

    // Recorded while these were folders of the project.
    write("lib/main.dart", "v1");
    write("shared/theme.dart", "recorded");
    write("vendor/sdk/include/api.h", "recorded");
    write("assets/brand/logo/mark.png", "recorded");
    const QString first = *history.record(QStringLiteral("Update App"));

    // Now links to the folder outside: two the project ignores, whose paths the snapshot still
    // holds below them (one a level deeper), and one the history records as a link.
    removeFolder(QStringLiteral("shared"));
    removeFolder(QStringLiteral("vendor/sdk"));
    removeFolder(QStringLiteral("assets/brand"));
    link(outside.path(), QStringLiteral("shared"));
    link(outside.path(), QStringLiteral("vendor/sdk"));
    link(outside.path(), QStringLiteral("assets/brand"));
    write(".gitignore", "/shared\n/vendor/sdk\n");
    write("lib/main.dart", "v2");
    const auto outsideBefore = GitCommand::filesUnder(outside.path());

    const QString second = *history.record(QStringLiteral("Save"));
    // The recorded link is a link, never the folder it leads to.
    EXPECT_EQ(recordedFiles(second), (QStringList{".gitignore", "assets/brand", "lib/main.dart"}));

    history.restore(first);
    EXPECT_EQ(read("lib/main.dart"), "v1");
    EXPECT_TRUE(GitCommand::filesUnder(outside.path()) == outsideBefore);
    EXPECT_EQ(linkTarget(QStringLiteral("shared")), outside.path());
    EXPECT_EQ(linkTarget(QStringLiteral("vendor/sdk")), outside.path());
    // The recorded link gives way to the recorded folder, and comes back with an undo.
    EXPECT_EQ(linkTarget(QStringLiteral("assets/brand")), QString());
    EXPECT_EQ(read("assets/brand/logo/mark.png"), "recorded");
    history.restoreLast();
    EXPECT_EQ(linkTarget(QStringLiteral("assets/brand")), outside.path());
    EXPECT_EQ(read("lib/main.dart"), "v2");
    EXPECT_TRUE(GitCommand::filesUnder(outside.path()) == outsideBefore);
}

// A cloned package with its ".git" folder, a submodule with its ".git" file.
void makeRepository(const QString &folder, bool gitFile)
{
    if (gitFile)
        writeFileAtomically(folder + QStringLiteral("/.git"), "gitdir: ../../.git/modules/bar\n");
    else
        writeFileAtomically(folder + QStringLiteral("/.git/HEAD"), "ref: refs/heads/main\n");
}

TEST_F(HistoryRestoreSafetyTest, AFolderWithItsOwnRepositoryIsLeftOutAndHistoryKeepsWorking)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    write("lib/main.dart", "v1");
    write("packages/foo/lib/foo.dart", "theirs");
    makeRepository(dir.filePath(QStringLiteral("packages/foo")), false);
    write("third_party/bar/bar.c", "theirs");
    makeRepository(dir.filePath(QStringLiteral("third_party/bar")), true);
    // Recorded as the project's own files first; a clone over it later.
    write("plugins/baz/baz.dart", "recorded");
    const QString first = *history.record(QStringLiteral("Update App"));
    EXPECT_EQ(recordedFiles(first), (QStringList{"lib/main.dart", "plugins/baz/baz.dart"}));

    makeRepository(dir.filePath(QStringLiteral("plugins/baz")), false);
    write("plugins/baz/baz.dart", "theirs");
    write("plugins/baz/README.md", "theirs");
    write("packages/foo/lib/foo.dart", "theirs, updated");
    write("lib/main.dart", "v2");
    const std::optional<QString> second = history.record(QStringLiteral("Save"));
    ASSERT_TRUE(second);
    EXPECT_EQ(recordedFiles(*second), (QStringList{"lib/main.dart"}));
    using Reason = HistoryLeftOut::Reason;
    EXPECT_EQ(history.leftOut(), (std::vector<HistoryLeftOut>{
                                     {QStringLiteral("packages/foo"), Reason::OwnRepository},
                                     {QStringLiteral("plugins/baz"), Reason::OwnRepository},
                                     {QStringLiteral("third_party/bar"), Reason::OwnRepository}}));

    // An undo, and a restore of the snapshot that still holds plugins/baz as the project's own.
    write("lib/main.dart", "v3");
    EXPECT_EQ(history.restoreLast().id, *second);
    EXPECT_EQ(read("lib/main.dart"), "v2");
    history.restore(first);
    EXPECT_EQ(read("lib/main.dart"), "v1");
    for (const char *path :
         {"plugins/baz/baz.dart", "plugins/baz/README.md", "third_party/bar/bar.c"})
        EXPECT_EQ(read(QString::fromLatin1(path)), "theirs") << path;
    EXPECT_EQ(read("packages/foo/lib/foo.dart"), "theirs, updated");
    EXPECT_EQ(read("plugins/baz/.git/HEAD"), "ref: refs/heads/main\n");
}

} // namespace
