/*
 * Hands a loader paths that must not work and checks that each attempt throws a Failure of the
 * environment kind whose message holds the path and the reason. An exception of another type is
 * not caught here and reaches the calling test.
 */
#include "library_load_failures.h"

#include "core/errors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

void expectMissingOrForeignLibraryFails(const std::function<void(const QString &)> &load,
                                        const QString &fileName, const QString &entryPoint)
{
    const QTemporaryDir empty;
    struct Case
    {
        QString path;
        QString why;
    };
    // The folder exists but holds nothing, so this case fails at opening the file; the Linux case
    // below gets further and fails at looking up the entry point.
    std::vector<Case> cases{{empty.filePath(fileName), QStringLiteral("could not be loaded")}};
#ifdef Q_OS_LINUX
    // A real library, but another one.
    cases.push_back({QStringLiteral("libz.so.1"), QStringLiteral("lacks ") + entryPoint});
#else
    Q_UNUSED(entryPoint);
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            load(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.kind(), FailureKind::Environment);
            EXPECT_TRUE(failure.message().contains(c.path)) << failure.message().toStdString();
            EXPECT_TRUE(failure.message().contains(c.why)) << failure.message().toStdString();
        }
    }
}
