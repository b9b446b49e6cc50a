#include "core/errors.h"
#include "projects/git_library.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

// libgit2 is loaded when a history is first used: a library that is missing, or is not libgit2,
// is the machine's failure (never one for the model to mend), and the message names the file.
TEST(GitLibrary, AMissingOrForeignLibraryIsTheEnvironmentsFailureNamingIt)
{
    const QTemporaryDir empty;
    struct Case
    {
        QString fileName;
        QString why;
    };
    std::vector<Case> cases{{empty.filePath(u"libgit2.so.1.5"_qs), u"could not be loaded"_qs}};
#ifdef Q_OS_LINUX
    // A real library, but another one.
    cases.push_back({u"libz.so.1"_qs, u"lacks git_libgit2_init"_qs});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        try {
            GitLibrary::load(c.fileName);
            ADD_FAILURE() << "loaded";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.kind(), FailureKind::Environment);
            EXPECT_TRUE(failure.message().contains(c.fileName)) << failure.message().toStdString();
            EXPECT_TRUE(failure.message().contains(c.why)) << failure.message().toStdString();
        }
    }
}
