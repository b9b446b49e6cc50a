#pragma once

#include <QCoroTask>
#include <QString>

// Creates a project as the home screen does: with a backend configured, only for a signed-in
// user with projects left this month, and the allowance and the "projects" counter follow.
// Without a backend the project is simply created.
QCoro::Task<> createProjectWithAllowance(QString name);
