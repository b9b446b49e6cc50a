#pragma once

#include "toolchain/operation_control.h"
#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The projects root under the user's Documents folder and the project folders in it as wholes.
// The disk is the state.
class ProjectStore
{
public:
    // Documents + "/quelvo_dev/projects"; raises when there is no Documents folder.
    static QString projectsRoot();
    static QString projectPath(const QString &name);
    // projectPath of a name that isFolderName accepts; raises "Project name cannot be empty" or
    // "Invalid project name: " + the name.
    static QString checkedProjectPath(const QString &name);
    // The checked folder of a project that the user names: the failures of checkedProjectPath,
    // then those of ProjectFolder::check.
    static ProjectFolder projectFolder(const QString &name);

    // Newest first; an empty list (and a console line) when listing fails.
    static QCoro::Task<QStringList> listProjects();
    static QCoro::Task<QDateTime> projectTime(QString name);
    // The description in the project's pubspec.yaml; empty when there is none, when it is the
    // SDK's stock "A new Flutter project." or when the file cannot be read.
    static QCoro::Task<QString> projectDescription(QString name);
    static QCoro::Task<> createProject(QString name, OperationControlPointer control = {});
    static QCoro::Task<> deleteProject(QString name);
    static QCoro::Task<bool> hasGeneratedCode(QString name);

    // Letters, digits and underscores only, at least one character.
    static bool isValidName(const QString &name);
    // Why a new project cannot have this name ("Invalid project name (use letters, numbers,
    // underscores only)"); none when it can. The rule that createProject applies.
    static std::optional<QString> newNameProblem(const QString &name);
    // Whether the name can only mean a folder directly in the projects root: not empty, "." or
    // "..", and without a separator. Looser than isValidName, so folders made by hand still open.
    static bool isFolderName(const QString &name);
};
