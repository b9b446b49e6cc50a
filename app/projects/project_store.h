#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The projects root under the user's Documents folder and the project folders in it as wholes.
// The disk is the state.
class ProjectStore
{
public:
    // Documents + "/quelvo_dev/projects"; raises when there is no Documents folder.
    static QString projectsRoot();
    static QString projectPath(const QString &name);

    // Newest first; an empty list (and a console line) when listing fails.
    static QCoro::Task<QStringList> listProjects();
    static QCoro::Task<QDateTime> projectTime(QString name);
    static QCoro::Task<> createProject(QString name);
    static QCoro::Task<> deleteProject(QString name);
    static QCoro::Task<bool> hasGeneratedCode(QString name);

    // Letters, digits and underscores only, at least one character.
    static bool isValidName(const QString &name);
};
