// Finding a project's folder by its name, for the AI service and for the toolchain and the project
// tools: a name that is empty, "." or "..", or holds a separator, never names a folder in the
// projects root and is refused.
#include "ai/ai_code_service.h"
#include "core/errors.h"
#include "core/files.h"
#include "projects/project_store.h"
#include "support/task_helpers.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

const QString kBound = QStringLiteral("bound_before");

TEST(ProjectBinding, NamesOutsideTheRootAreRefused)
{
    struct Case
    {
        QString name;
        QString failure;
    };
    const QList<Case> cases{
        {QString(), QStringLiteral("Project name cannot be empty")},
        {QStringLiteral("."), QStringLiteral("Invalid project name: .")},
        {QStringLiteral(".."), QStringLiteral("Invalid project name: ..")},
        {QStringLiteral("../elsewhere"), QStringLiteral("Invalid project name: ../elsewhere")},
        {QStringLiteral("a/b"), QStringLiteral("Invalid project name: a/b")},
        {QStringLiteral("/etc"), QStringLiteral("Invalid project name: /etc")},
        {QStringLiteral("app/"), QStringLiteral("Invalid project name: app/")},
        {QStringLiteral("a\\b"), QStringLiteral("Invalid project name: a\\b")},
        {QStringLiteral("..\\up"), QStringLiteral("Invalid project name: ..\\up")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Refused before the folder is looked at, whatever is there.
        EXPECT_EQ(failureMessageOfCall([&] { ProjectStore::projectFolder(c.name); }), c.failure);

        // Bound to a project first: a refused name must not leave that binding in place.
        AiCodeService ai;
        ai.setProject(kBound);
        try {
            ai.setProject(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const Failure &failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
        EXPECT_TRUE(ai.projectFolder().isEmpty());
        EXPECT_EQ(failureMessageOf(ai.generateApp(QStringLiteral("x"))),
                  QStringLiteral("No project selected"));
    }
}

TEST(ProjectBinding, AnyOtherFolderNameIsBound)
{
    // Looser than a new project's name: a folder made by hand still opens.
    for (const QString &name : {QStringLiteral("my_app"), QStringLiteral("My App (copy)"),
                                QStringLiteral("naïve..app")}) {
        SCOPED_TRACE(name.toStdString());
        const QString folder = ProjectStore::projectPath(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFileAtomically(folder + QStringLiteral("/pubspec.yaml"), "name: app\n");
        EXPECT_EQ(ProjectStore::projectFolder(name).path(), folder);
        AiCodeService ai;
        ai.setProject(name);
        EXPECT_EQ(ai.projectFolder(), ProjectStore::projectPath(name));
    }
}

} // namespace
