#include "core/errors.h"
#include "core/files.h"
#include "tools/package_identity.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A block that never closes has no place for the applicationId: added at the end of the text, it
// lands in whatever block the braces end, and a second plan adds it again. Nothing is planned.
TEST(PackageIdentity, RefusesToAddTheIdToABlockThatNeverCloses)
{
    const struct
    {
        const char *file;
        QString script;
        QString message;
    } cases[] = {
        {"build.gradle", "android {\n    compileSdkVersion 32\n",
         "Could not read build.gradle: its android block never closes"},
        {"build.gradle.kts", "android {\n    defaultConfig {\n        minSdk = 21\n",
         "Could not read build.gradle.kts: its defaultConfig block never closes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("android/app")));
        const QString path = folder.filePath(QStringLiteral("android/app/") + c.file);
        writeUtf8FileAtomically(path, c.script);
        try {
            PackageIdentity::plan(folder.path(), QStringLiteral("com.example.other"));
            ADD_FAILURE() << "no failure";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), c.message);
            EXPECT_EQ(failure.kind(), FailureKind::Input);
        }
        EXPECT_EQ(readUtf8File(path), c.script);
    }
}

} // namespace
