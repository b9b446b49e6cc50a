// The history on a project used for a long time: lock files a crash left, two programs recording
// at once, large files, and a size that stays bounded however many snapshots are taken.

#include "project_history_fixture.h"

#include "core/errors.h"

#include <QDirIterator>
#include <QFile>

#include <thread>

namespace {

// Adds a look into the history's own folder to the fixture: paths inside it for planting lock
// files, and the bytes it takes up. It also makes large files without writing their content.
class HistoryUpkeepTest : public ProjectHistoryFixture
{
protected:
    QString historyFile(const QString &relPath) const
    {
        return dir.filePath(ProjectHistory::folderName + u'/' + relPath);
    }
    // A file of this size at once: sparse, nothing written.
    void writeSized(const QString &relPath, qint64 size)
    {
        // QFile creates no folders, so the parent must exist. The test below writes
        // assets/video.mp4 first for that reason.
        QFile file(dir.filePath(relPath));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(file.resize(size));
    }
    // Adds up file lengths, hidden files included, and not the blocks used on disk. A sparse file
    // counts with its full size.
    qint64 bytesUnder(const QString &relPath) const
    {
        qint64 total = 0;
        QDirIterator it(dir.filePath(relPath), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            total += it.fileInfo().size();
        }
        return total;
    }
};

// Each round plants one lock file of a given age and then records a change. The old ones must be
// removed on the way. The one of five seconds must make the record fail and stay where it is.
TEST_F(HistoryUpkeepTest, ALockFileLeftByACrashIsClearedAndAFreshOneIsNot)
{
    write("lib/main.dart", "0");
    ASSERT_TRUE(history.record(QStringLiteral("Save")));
    const QString head = QString::fromUtf8(readFileBytes(historyFile(QStringLiteral("HEAD"))));
    ASSERT_TRUE(head.startsWith(QStringLiteral("ref: "))) << head.toStdString();
    // The text after "ref: " is the path of the branch file inside the history folder, with a line
    // end to trim: "ref: refs/heads/main" would give "refs/heads/main.lock".
    const QString branchLock = head.mid(5).trimmed() + QStringLiteral(".lock");

    const struct
    {
        QString path;
        int ageSeconds;
        bool cleared;
    } cases[] = {{QStringLiteral("index.lock"), 600, true},
                 {branchLock, 600, true},
                 {QStringLiteral("HEAD.lock"), 600, true},
                 // Maybe a git command at work there this very moment.
                 {QStringLiteral("index.lock"), 5, false}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.ageSeconds));
        const QString lock = historyFile(c.path);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The time can be set only while the file is open, so this comes before the close.
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-c.ageSeconds),
                                     QFileDevice::FileModificationTime));
        file.close();
        // New content in each round, since a record of unchanged files returns nothing and the
        // expectation below would fail.
        write("lib/main.dart", QByteArray::number(++round));
        if (c.cleared) {
            EXPECT_NO_THROW(EXPECT_TRUE(history.record(QStringLiteral("Save"))));
            EXPECT_FALSE(QFileInfo::exists(lock));
        } else {
            EXPECT_THROW(history.record(QStringLiteral("Save")), Failure);
            EXPECT_TRUE(QFileInfo::exists(lock));
            // The failed record left the lock in place, so the test clears it itself.
            QFile::remove(lock);
        }
    }
    // The first record and the three rounds with an old lock; the refused round adds none.
    EXPECT_EQ(history.snapshots().size(), 4u);
}

// Two threads stand for the programs. Each has its own ProjectHistory on the same folder, so they
// share the files on disk and no object.
TEST_F(HistoryUpkeepTest, TwoProgramsRecordingAtOnceWaitForEachOther)
{
    write("lib/main.dart", "start");
    constexpr int rounds = 25;
    // One slot for each thread, made before the threads start, so they write without a lock. The
    // slots are read after both joins.
    std::vector<QString> failures(2);
    std::vector<int> recorded(2, 0);
    std::vector<std::thread> programs;
    for (int p = 0; p < 2; ++p) {
        programs.emplace_back([this, p, &failures, &recorded] {
            ProjectHistory own(dir.path());
            try {
                for (int i = 0; i < rounds; ++i) {
                    writeFileAtomically(
                        dir.filePath(QStringLiteral("lib/p%1_%2.dart").arg(p).arg(i)), "x");
                    // A record may find nothing to add when the other thread's record has already
                    // taken the new file. The sum of successful records is therefore compared, and
                    // not 2 * 25.
                    if (own.record(QStringLiteral("Program %1").arg(p)))
                        ++recorded[p];
                }
            } catch (const std::exception &error) {
                // An exception leaving a thread's function would end the whole test program, so it
                // is kept as text and checked after the joins.
                failures[p] = errorString(error);
            }
        });
    }
    for (std::thread &program : programs)
        program.join();
    EXPECT_EQ(failures, std::vector<QString>(2));
    // One line with every record, and every file written is in its newest snapshot.
    EXPECT_EQ(int(history.snapshots().size()), recorded[0] + recorded[1]);
    EXPECT_EQ(history.record(QStringLiteral("Save")), std::nullopt);
}

// The limit is checked on both sides: a file of exactly largestFile bytes is recorded, one byte
// more is not. video.mp4 is recorded while small and outgrows the limit later.
TEST_F(HistoryUpkeepTest, FilesOver10MBStayOutOfSnapshotsAndARestoreLeavesThemAlone)
{
    if (!GitCommand::isInstalled())
        GTEST_SKIP() << "git is not installed";
    write("lib/main.dart", "v1");
    write("assets/video.mp4", "small");
    const QString first = *history.record(QStringLiteral("Update App"));

    writeSized(QStringLiteral("assets/video.mp4"), 30 * 1024 * 1024);
    writeSized(QStringLiteral("assets/exactly.bin"), ProjectHistory::largestFile);
    writeSized(QStringLiteral("assets/over.bin"), ProjectHistory::largestFile + 1);
    write("lib/main.dart", "v2");
    const QString second = *history.record(QStringLiteral("Assets"));
    EXPECT_EQ(recordedFiles(second), (QStringList{"assets/exactly.bin", "lib/main.dart"}));
    using Reason = HistoryLeftOut::Reason;
    EXPECT_EQ(history.leftOut(), (std::vector<HistoryLeftOut>{
                                     {QStringLiteral("assets/over.bin"), Reason::TooLarge},
                                     {QStringLiteral("assets/video.mp4"), Reason::TooLarge}}));

    history.restore(first);
    EXPECT_EQ(read("lib/main.dart"), "v1");
    // The first snapshot holds the small video, but the large one was in no record and an undo
    // could not bring it back, so the restore must not replace it.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("assets/video.mp4"))).size(), 30 * 1024 * 1024);
    // Recorded in the second snapshot and absent from the first, so it is removed, unlike
    // over.bin, which the history does not hold.
    EXPECT_FALSE(exists("assets/exactly.bin"));
    EXPECT_TRUE(exists("assets/over.bin"));
}

TEST_F(HistoryUpkeepTest, KeepsTheNewest200SnapshotsInAFewTimesTheSizeOfTheSource)
{
    // 40 files of 60 lines; each operation changes a line in three of them.
    constexpr int files = 40;
    std::vector<QByteArrayList> lines(files);
    const auto fileName = [](int f) { return QStringLiteral("lib/screen_%1.dart").arg(f); };
    for (int f = 0; f < files; ++f) {
        for (int l = 0; l < 60; ++l)
            lines[f] << QStringLiteral("  final String field%1_%2 = 'value %2 of screen %1';")
                            .arg(f)
                            .arg(l)
                            .toUtf8();
        write(fileName(f), lines[f].join('\n'));
    }
    constexpr int operations = 260;
    std::vector<QString> ids;
    std::vector<QByteArray> firstFileAt;
    for (int op = 0; op < operations; ++op) {
        for (int k = 0; k < 3; ++k) {
            // Operation 0 changes files 0, 13 and 26, operation 1 files 7, 20 and 33. The three
            // differ in each round because neither 13 nor 26 is a multiple of 40. The new line
            // holds the operation's number, so there is a change to record in every round.
            const int f = (op * 7 + k * 13) % files;
            lines[f][(op + k) % 60] =
                QStringLiteral("  // changed by operation %1").arg(op).toUtf8();
            write(fileName(f), lines[f].join('\n'));
        }
        ids.push_back(*history.record(QStringLiteral("Operation %1").arg(op)));
        firstFileAt.push_back(read(fileName(0)));
    }

    const std::vector<HistorySnapshot> snapshots = history.snapshots();
    ASSERT_EQ(snapshots.size(), 200u);
    for (size_t i = 0; i < snapshots.size(); ++i)
        ASSERT_EQ(snapshots[i].id, ids[operations - 1 - i]) << i;
    EXPECT_EQ(snapshots.back().filesChanged, 3);
    const qint64 source = bytesUnder(QStringLiteral("lib"));
    const qint64 kept = bytesUnder(ProjectHistory::folderName);
    EXPECT_LE(kept, 2 * source) << kept << " bytes of history for " << source << " of source";

    // The oldest kept comes back whole; an older one is gone.
    const int oldest = operations - 200;
    write(fileName(0), "edited");
    // The restore first records the edit, one more snapshot while 200 are already kept. The oldest
    // one, operation 60, must still come back whole.
    history.restore(ids[oldest]);
    EXPECT_EQ(read(fileName(0)), firstFileAt[oldest]);
    try {
        history.restore(ids[oldest - 1]);
        ADD_FAILURE() << "restored a dropped snapshot";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("No snapshot with id ") + ids[oldest - 1]);
    }
}

} // namespace
