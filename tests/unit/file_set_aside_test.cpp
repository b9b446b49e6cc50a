#include "core/files.h"
#include "support/task_helpers.h"
#include "tools/file_set_aside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FileSetAside, KeepsTheEarlierFileAndPutsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("key.properties");
    const QString stem = path;
    const auto keptFiles = [&] {
        return QDir(dir.path()).entryList({"key.properties.*"}, QDir::Files | QDir::System);
    };

    // Nothing there: nothing kept, and putting back removes what came since.
    {
        FileSetAside none(path, stem, QString());
        EXPECT_FALSE(none.keptAs().has_value());
        writeFileAtomically(path, "new");
        EXPECT_TRUE(none.putBack());
        EXPECT_FALSE(QFile::exists(path));
    }

    // A file there: kept under the date and time, and put back whole.
    writeFileAtomically(path, "only copy");
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    {
        FileSetAside kept(path, stem, QString());
        ASSERT_TRUE(kept.keptAs().has_value());
        EXPECT_TRUE(kept.keptAs()->startsWith(path + '.'));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(fileBytes(*kept.keptAs()), "only copy");
        writeFileAtomically(path, "new");
        EXPECT_TRUE(kept.putBack());
        EXPECT_EQ(fileBytes(path), "only copy");
        EXPECT_TRUE(keptFiles().isEmpty());
    }

    // The name of this second taken: the next is numbered, nothing replaced.
    writeFileAtomically(path + '.' + stamp, "taken");
    writeFileAtomically(path + '.' + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"),
                        "taken");
    {
        FileSetAside kept(path, stem, QString());
        ASSERT_TRUE(kept.keptAs().has_value());
        EXPECT_TRUE(kept.keptAs()->endsWith("-2")) << kept.keptAs()->toStdString();
        EXPECT_EQ(fileBytes(*kept.keptAs()), "only copy");
    }
    EXPECT_EQ(fileBytes(path + '.' + stamp), "taken");

    // A folder in the file's place is left where it is.
    QDir().mkpath(dir.filePath("folder"));
    FileSetAside folder(dir.filePath("folder"), dir.filePath("folder"), QString());
    EXPECT_FALSE(folder.keptAs().has_value());
    EXPECT_TRUE(QFileInfo(dir.filePath("folder")).isDir());
}

} // namespace
