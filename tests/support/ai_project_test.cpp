/*
 * Builds the fixture step by step: a user, a client signed in as that user, the endpoint on the
 * backend, then a project folder that teardown deletes.
 */
#include "ai_project_test.h"

#include "backend/backend_client.h"
#include "projects/project_store.h"
#include "support/task_helpers.h"

#include <QDir>

void AiProjectTest::setUpProject(const QString &prefix)
{
    // Shared by all tests in the process, so prefix "a" gives a1, then a2.
    static int counter = 0;
    ++counter;
    const QString email = prefix + QStringLiteral("%1@example.com").arg(counter);
    const Json session = backend.createUser(email, QStringLiteral("secret-password-1"));
    // A failure here returns from this function only, with folder still empty.
    ASSERT_TRUE(session.is_object());
    userId = toQString(session["user"]["id"].get<std::string>());
    client = await(BackendClient::initialize(backend.config()));
    await(client->signInWithPassword(email, QStringLiteral("secret-password-1")));
    endpoint.installIn(backend);

    name = prefix + QString::number(counter);
    await(ProjectStore::createProject(name));
    folder = ProjectStore::projectPath(name);
    sdk.clearLog();
}

void AiProjectTest::TearDown()
{
    // An empty path would make QDir mean the current directory, and that would be removed.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

void AiProjectTest::setCredits(qint64 credits) const
{
    backend.setProfile(userId, Json{{"credits", credits}});
}
