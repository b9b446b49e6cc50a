// The explorer's files on real folders: the tree, opening, saving, creating and deleting, with
// the status and terminal texts each step reports.

#include "workspace/workspace_files.h"

#include "core/files.h"
#include "support/task_helpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks WorkspaceFiles on temporary folders, with a reporter that records what the explorer would
// show. The fixture hands the reporter to WorkspaceFiles; each call then acts on the disk and
// leaves its status, terminal text and busy changes in the reporter, where the test reads them.
// Tests assign a fresh RecordingReporter between steps, which resets the same object in place, so
// WorkspaceFiles goes on reporting to it. Refusals are checked twice, by the message and by the
// files that have to be untouched.
struct RecordingReporter : WorkspaceReporter
{
    void setStatus(const QString &message) override { status = message; }
    void setErrorStatus(const QString &message) override
    {
        status = message;
        ++errors;
    }
    void appendTerminal(const QString &text) override { terminal += text; }
    void setBusy(bool on) override { busyChanges << on; }
    // Idle until the first change, then whatever was set last.
    bool busy() const override { return !busyChanges.isEmpty() && busyChanges.last(); }

    // A marker that no call reports, so a test can tell "no status was set" from an empty status.
    QString status = QStringLiteral("unchanged");
    int errors = 0;
    QString terminal;
    QList<bool> busyChanges;
};

// Every entry as its relPath, folders with a trailing "/", depth first.
QStringList flatten(const QList<FileTreeEntry> &entries)
{
    QStringList paths;
    for (const FileTreeEntry &entry : entries) {
        paths << entry.relPath + (entry.isDirectory ? QStringLiteral("/") : QString());
        // A folder's own path is already in the list when its children follow. Entries without
        // children add nothing, which ends the recursion.
        paths << flatten(entry.children);
    }
    return paths;
}

class WorkspaceFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        files.setProjectFolder(dir.path());
    }
    // Missing folders on the way are made, so a test can write lib/z/c.dart into an empty project.
    void write(const QString &relPath, const QByteArray &bytes = "x")
    {
        writeFileAtomically(dir.filePath(relPath), bytes);
    }

    QTemporaryDir dir;
    // Declared before files, because members are built in this order and files takes the reporter
    // when it is constructed.
    RecordingReporter reporter;
    WorkspaceFiles files{reporter};
};

TEST_F(WorkspaceFilesTest, TreeListsFoldersFirstByCodeUnitAndSkipsHiddenAndBuildFolders)
{
    for (const char *path :
         {"lib/b.dart", "lib/A.dart", "lib/z/c.dart", "lib/build/x.dart",
          "android/app/build/out.txt", "android/app/build.gradle", "Zeta.md", "alpha.md",
          ".gitignore", ".dart_tool/state", "build/app.apk", "lib/.hidden/x.dart", "notes"})
        write(QString::fromLatin1(path));
    QDir(dir.path()).mkpath(QStringLiteral("empty"));
    // A link from lib/z back to lib makes a cycle. The tree shows it as a folder with nothing
    // below it; following it would never end.
    QFile::link(dir.filePath(QStringLiteral("lib")), dir.filePath(QStringLiteral("lib/z/loop")));

    files.loadTree();

    // Folders come first at each level, then code units decide: "Z" (0x5A) sorts before "a"
    // (0x61), so Zeta.md stands above alpha.md. Both nested build folders are left out as well as
    // the one at the top, while the file build.gradle stays.
    EXPECT_EQ(flatten(files.entries()),
              (QStringList{"android/", "android/app/", "android/app/build.gradle", "empty/", "lib/",
                           "lib/z/", "lib/z/loop/", "lib/z/c.dart", "lib/A.dart", "lib/b.dart",
                           "Zeta.md", "alpha.md", "notes"}));
    EXPECT_EQ(reporter.terminal, u"\n> Project structure loaded successfully\n");
    EXPECT_EQ(reporter.status, u"unchanged");
    // The top level begins android, empty, lib, so index 2 is lib. Below it z comes first, which
    // makes A.dart its child 1.
    const FileTreeEntry &lib = files.entries()[2];
    EXPECT_EQ(lib.icon, FileIcon::LibFolder);
    EXPECT_EQ(lib.children[1].icon, FileIcon::SourceCode);
    EXPECT_EQ(files.entries()[1].icon, FileIcon::Folder);
}

TEST_F(WorkspaceFilesTest, ARemovedProjectFolderKeepsTheOldTree)
{
    write(QStringLiteral("lib/main.dart"));
    files.loadTree();
    const QString gone = dir.path() + QStringLiteral("/gone");
    files.setProjectFolder(gone);
    // Drops the text of the first load, so the comparison below sees only the failed one.
    reporter.terminal.clear();

    files.loadTree();

    const QString shown = QDir::toNativeSeparators(gone);
    EXPECT_EQ(reporter.status, QStringLiteral("Project directory not found: ") + shown);
    EXPECT_EQ(reporter.terminal,
              QStringLiteral("\n> Error: Project directory not found: ") + shown + u'\n');
    // A failed load leaves the entries of the earlier folder in place and does not empty the tree.
    EXPECT_EQ(flatten(files.entries()), (QStringList{"lib/", "lib/main.dart"}));
}

TEST_F(WorkspaceFilesTest, OpeningReportsMissingFilesAndTextThatIsNotUtf8)
{
    write(QStringLiteral("lib/main.dart"), "void main() {}\n");
    // The length is given because these are raw bytes: 4 + 2 + 1 + 1 + 2 = 10. The first byte,
    // 0x89, cannot begin a UTF-8 character, so the text check has to refuse the file.
    write(QStringLiteral("assets/logo.png"), QByteArray("\x89PNG\r\n\x1a\n\xff\xfe", 10));
    // 0xE9 is "é" in Latin-1. In UTF-8 it would begin a character of three bytes, but a line break
    // follows, so the file is not valid UTF-8.
    write(QStringLiteral("lib/latin1.dart"), "// caf\xe9\n");

    EXPECT_EQ(files.openFile(QStringLiteral("lib/main.dart")), u"void main() {}\n");
    EXPECT_EQ(reporter.terminal, u"\n> Loaded file: lib/main.dart\n");
    // An ordinary open is told to the terminal only. The status changes on opening just when it
    // has an earlier refusal to replace, as the loop below shows.
    EXPECT_EQ(reporter.status, u"unchanged");

    // Each refusal in plain words, never the decoder's; a file that opens afterwards is the
    // last thing that happened, and the status says so.
    const struct
    {
        const char *relPath;
        const char *status;
        // Whether the refusal counts as an error. Only the missing file does; a file that is no
        // UTF-8 text gets a plain status.
        bool error;
    } cases[] = {
        {"lib/none.dart", "File not found: lib/none.dart", true},
        {"assets/logo.png",
         "assets/logo.png is not a text file (an image or other binary data): the editor opens "
         "text files only",
         false},
        {"lib/latin1.dart",
         "lib/latin1.dart is not UTF-8 text (another encoding, such as Latin-1): the editor "
         "opens UTF-8 text only, so nothing of it is changed",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relPath);
        reporter = RecordingReporter();
        QString failure;
        EXPECT_FALSE(files.openFile(QString::fromUtf8(c.relPath), &failure));
        EXPECT_EQ(reporter.status, QString::fromUtf8(c.status));
        // The caller gets the same words as the status line, so it can show them elsewhere without
        // making up its own.
        EXPECT_EQ(failure, reporter.status);
        EXPECT_EQ(reporter.errors, int(c.error));
        // The comparison is case-sensitive: "utf-8" in small letters would come from a decoder's
        // message, while the program's own text says "UTF-8".
        EXPECT_FALSE(reporter.terminal.contains(QLatin1String("utf-8")));
        EXPECT_TRUE(reporter.terminal.endsWith(reporter.status + u'\n'));

        EXPECT_TRUE(files.openFile(QStringLiteral("lib/main.dart")));
        EXPECT_EQ(reporter.status, u"Loaded file: lib/main.dart");
        // The count is the same as before the successful open, so opening a file replaces the
        // status without raising another error.
        EXPECT_EQ(reporter.errors, int(c.error));
    }

    // A read that fails is the disk's failure, and red until another file opens.
    reporter = RecordingReporter();
    // A folder exists but cannot be read as a file, which gives a read failure without needing
    // special permissions.
    EXPECT_FALSE(files.openFile(QStringLiteral("lib")));
    EXPECT_TRUE(reporter.status.startsWith(QLatin1String("Error loading file: ")));
    EXPECT_EQ(reporter.errors, 1);
    EXPECT_TRUE(files.openFile(QStringLiteral("lib/main.dart")));
    EXPECT_EQ(reporter.status, u"Loaded file: lib/main.dart");
}

TEST_F(WorkspaceFilesTest, SavingReplacesTheFileOrRaisesWithoutTouchingIt)
{
    write(QStringLiteral("lib/main.dart"), "old");
    EXPECT_EQ(files.saveFile(QStringLiteral("lib/main.dart"), QStringLiteral("néw")),
              u"File saved: lib/main.dart");
    // The text is stored as UTF-8: "é" becomes the two bytes C3 A9.
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("lib/main.dart"))),
              QByteArray("n\xc3\xa9w"));

    // Saving is for files that are already in the tree, so a missing folder is an error and is not
    // made on the way.
    const QString message = failureMessageOfCall(
        [&] { files.saveFile(QStringLiteral("nofolder/main.dart"), QStringLiteral("x")); });
    EXPECT_TRUE(message.startsWith(QLatin1String("Error saving file: "))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nofolder"))));
}

TEST_F(WorkspaceFilesTest, CreatingAndDeletingReportEachOutcomeAndAlwaysEndIdle)
{
    write(QStringLiteral("lib/main.dart"), "main");
    struct Case
    {
        const char *step;
        const char *name;
        bool done;
        const char *status;
        const char *terminalEnd;
    };
    // The rows build on each other: the first creates card.dart, a later one deletes it and the
    // next finds it gone. "lib" is refused because a folder does not count as a file to delete.
    // Characters that cannot be in a name are listed in the message, and one that cannot be seen,
    // like the tab, is given by its number, U+0009.
    const Case cases[] = {
        {"create", "widgets/card.dart", true, "File created successfully",
         "> File created successfully\n\n> Project structure loaded successfully\n"},
        {"create", "main.dart", false, "Error creating file",
         "> Error: Exception: File already exists\n"},
        {"create", "../escape.dart", false, "Error creating file",
         "> Error: Exception: File name leaves the lib folder: ../escape.dart\n"},
        {"create", "/tmp/abs.dart", false, "Error creating file",
         "> Error: Exception: File name leaves the lib folder: /tmp/abs.dart\n"},
        {"create", "bad:na*me?.dart", false, "Error creating file",
         "> Error: Exception: File name has characters a file name cannot hold (: * ?): "
         "bad:na*me?.dart\n"},
        {"create", "tab\there.dart", false, "Error creating file",
         "> Error: Exception: File name has characters a file name cannot hold (U+0009): "
         "tab\there.dart\n"},
        {"delete", "lib/widgets/card.dart", true, "File deleted successfully",
         "> File deleted successfully\n\n> Project structure loaded successfully\n"},
        {"delete", "lib/widgets/card.dart", false, "Error deleting file",
         "> Error: Exception: File does not exist\n"},
        {"delete", "lib", false, "Error deleting file",
         "> Error: Exception: File does not exist\n"},
        {"delete", "../outside.txt", false, "Error deleting file",
         "> Error: Exception: Path leaves the project folder: ../outside.txt\n"},
    };
    // Lies next to the temporary project, just where "../outside.txt" points, so a delete that
    // left the project would really hit something.
    const QString outside = dir.path() + QStringLiteral("/../outside.txt");
    writeFileAtomically(outside, "keep");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + c.name);
        reporter = RecordingReporter();
        const QString name = QString::fromUtf8(c.name);
        const bool create = std::string(c.step) == "create";
        EXPECT_EQ(create ? files.createFile(name) : files.deleteFile(name), c.done);
        const QString start = create ? QStringLiteral("\n> Creating new file: ")
                                     : QStringLiteral("\n> Deleting file: ");
        EXPECT_TRUE(reporter.terminal.startsWith(start + name + u'\n'));
        // After a success the tree is loaded again, so its message comes last. After a refusal the
        // error is the last line and the tree is not reloaded.
        EXPECT_TRUE(reporter.terminal.endsWith(QString::fromUtf8(c.terminalEnd)))
            << reporter.terminal.toStdString();
        EXPECT_EQ(reporter.status, QString::fromUtf8(c.status));
        // Busy goes on once and off once for each outcome. A refusal that returned early without
        // the second change would leave the explorer blocked.
        EXPECT_EQ(reporter.busyChanges, (QList<bool>{true, false}));
    }
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("lib/main.dart"))), "main");
    EXPECT_TRUE(QFileInfo::exists(outside));
    // It is outside the temporary folder, so it is not removed along with it.
    QFile::remove(outside);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape.dart"))));
}

// A folder on the way that is a link leads out of the project, one with a ".git" into another
// repository: neither the explorer nor `quelvo files` writes or deletes there (the history's undo
// does not reach either).
TEST_F(WorkspaceFilesTest, NewAndDeleteRefuseLinkedFoldersAndOtherRepositories)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    writeFileAtomically(outside.filePath(QStringLiteral("victim.dart")), "keep");
    write(QStringLiteral("lib/main.dart"), "main");
    // A HEAD file inside .git is enough to mark lib/vendor/pkg as a repository of its own.
    write(QStringLiteral("lib/vendor/pkg/.git/HEAD"), "ref: refs/heads/main\n");
    write(QStringLiteral("lib/vendor/pkg/code.dart"), "theirs");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("lib/linked"))));
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath(QStringLiteral("linkedroot"))));
    // The reason names the folder that stops the way, not the file asked for:
    // linked/deeper/new.dart is refused at lib/linked, before the missing "deeper" matters. The
    // delete rows name files that do exist, so they could succeed if the check were not there.
    const struct
    {
        const char *step;
        const char *name;
        const char *reason;
    } cases[] = {
        {"create", "linked/new.dart", "Refused: lib/linked is a link"},
        {"create", "linked/deeper/new.dart", "Refused: lib/linked is a link"},
        {"create", "vendor/pkg/new.dart", "Refused: lib/vendor/pkg holds a repository of its own"},
        {"delete", "lib/linked/victim.dart", "Refused: lib/linked is a link"},
        {"delete", "linkedroot/victim.dart", "Refused: linkedroot is a link"},
        {"delete", "lib/vendor/pkg/code.dart",
         "Refused: lib/vendor/pkg holds a repository of its own"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + c.name);
        reporter = RecordingReporter();
        const QString name = QString::fromUtf8(c.name);
        const bool create = std::string(c.step) == "create";
        EXPECT_FALSE(create ? files.createFile(name) : files.deleteFile(name));
        EXPECT_TRUE(reporter.terminal.contains(QStringLiteral("> Error: Exception: ") +
                                               QString::fromUtf8(c.reason)))
            << reporter.terminal.toStdString();
        EXPECT_EQ(reporter.busyChanges, (QList<bool>{true, false}));
    }
    // The link's target still holds its one file with the old content, so neither a create nor a
    // delete went through the link.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"victim.dart"});
    EXPECT_EQ(readFileBytes(outside.filePath(QStringLiteral("victim.dart"))), "keep");
    EXPECT_EQ(readFileBytes(dir.filePath(QStringLiteral("lib/vendor/pkg/code.dart"))), "theirs");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("lib/vendor/pkg/new.dart"))));
    // A plain folder on the way is still fine, a missing one is made.
    EXPECT_TRUE(files.createFile(QStringLiteral("fresh/new.dart")));
}

TEST(WorkspaceFileKinds, LanguageAndIconFollowTheLowerCasedExtension)
{
    const struct
    {
        const char *name;
        const char *language;
        FileIcon icon;
    } cases[] = {
        {"lib/Main.DART", "dart", FileIcon::SourceCode},
        {"util.H", "cpp", FileIcon::NativeSource},
        {"a.c", "c", FileIcon::NativeSource},
        {"notes", "plaintext", FileIcon::GenericFile},
        {".env", "plaintext", FileIcon::GenericFile},
        {"pubspec.yaml", "yaml", FileIcon::Settings},
        {"a.yml", "yaml", FileIcon::Settings},
        {"README.md", "markdown", FileIcon::Document},
        {"AndroidManifest.xml", "xml", FileIcon::SourceCode},
        {"a.json", "json", FileIcon::Data},
        {"logo.jpeg", "plaintext", FileIcon::Image},
        {"font.ttf", "plaintext", FileIcon::PlainText},
        {"build.gradle", "plaintext", FileIcon::BuildScript},
        {"MainActivity.kt", "kotlin", FileIcon::GenericFile},
        {"gradle.properties", "properties", FileIcon::GenericFile},
        {"run.sh", "bash", FileIcon::GenericFile},
        {"archive.tar.txt", "txt", FileIcon::PlainText},
        {"dir.v2/file", "plaintext", FileIcon::GenericFile},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WorkspaceFiles::languageOf(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.language))
            << c.name;
        EXPECT_EQ(WorkspaceFiles::fileIcon(QString::fromUtf8(c.name)), c.icon) << c.name;
    }
    EXPECT_EQ(WorkspaceFiles::folderIcon(QStringLiteral("android")), FileIcon::AndroidFolder);
    // Folder names are matched exactly, unlike extensions: "Lib" is an ordinary folder and does
    // not get the icon of lib.
    EXPECT_EQ(WorkspaceFiles::folderIcon(QStringLiteral("Lib")), FileIcon::Folder);
}

} // namespace
