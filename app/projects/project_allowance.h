#pragma once

#include "core/errors.h"

#include "toolchain/operation_control.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class BackendClient;

// The month's allowance of new projects is used up; nothing was created. The message is the
// title and the text of the home screen's dialog, joined.
class NoProjectsLeft : public Failure
{
public:
    NoProjectsLeft();
    static QString title();
    static QString text();
};

// What a creation changed besides the new project folder.
struct CreatedProject
{
    std::optional<qint64> projectsLeft;      // the allowance now; none when it was not lowered
    std::optional<QString> allowanceFailure; // why it was not lowered (a failure's string form)

    // What the user is told when the allowance was not lowered: "Error updating project count: "
    // + the failure; none when it was.
    std::optional<QString> allowanceNotice() const;
};

// Creates a project as the home screen and `quelvo projects create` do: only while the allowance
// stored in the backend (never a copy the caller holds) has one left, else NoProjectsLeft; then
// the allowance goes down by exactly one and the "projects" counter up by one. A failure to lower
// the allowance keeps the project and is returned for the caller to report; a failure to read
// it or to create the project is raised. With no client given, the run's client.
QCoro::Task<CreatedProject> createProjectWithAllowance(QString name,
                                                       BackendClient *client = nullptr,
                                                       OperationControlPointer control = {});
