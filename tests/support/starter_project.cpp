/*
 * Creates a project through ProjectStore, waits for it, and then keeps its folder so that paths
 * inside can be built by joining strings. The default name comes from the running test, with
 * unsuitable characters replaced.
 */
#include "starter_project.h"

#include "projects/project_store.h"
#include "task_helpers.h"

#include <QDir>

StarterProject::StarterProject(QString name) : m_name(std::move(name))
{
    await(ProjectStore::createProject(m_name),
          QStringLiteral("creating the starter project ") + m_name);
    m_folder = ProjectStore::projectPath(m_name);
}

QString StarterProject::file(const QString &relative) const
{
    return m_folder + u'/' + relative;
}

QString StarterProject::native(const QString &relative) const
{
    return QDir::toNativeSeparators(file(relative));
}

QString StarterProject::currentTestName()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return QStringLiteral("starter");
    // Parameterised tests are named "Case/0": a project name holds letters, digits and underscores.
    QString name = QString::fromUtf8(test->name());
    // Each character is tested as a name of its own and replaced by '_' when refused, so the
    // length stays the same.
    for (QChar &c : name) {
        if (!ProjectStore::isValidName(QString(c)))
            c = u'_';
    }
    return name;
}
