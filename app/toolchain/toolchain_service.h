#pragma once

#include "core/command_result.h"
#include "core/errors.h"
#include "project_folder.h"

#include <QCoroTask>
#include <QList>
#include <QString>

// Runs and builds the app of one checked project folder, and the texts that command results and
// failures are shown as, which the project tools (app/tools) share.
//
// A screen closed mid-operation destroys its service while the operation's task runs on, so every
// operation copies the folder before its first suspension and never touches the service after it.
class ToolchainService
{
public:
    explicit ToolchainService(ProjectFolder folder) : m_folder(std::move(folder)) {}

    static QString formatResults(const QList<CommandResult> &results);
    static Failure failureError(const CommandFailure &failure, const QString &label);

    // Runs the app on one of runDevices() until it is closed.
    QCoro::Task<QString> runApp(QString device) const;
    // A release build for "apk", "web" or "appbundle", in any letter case.
    QCoro::Task<QString> build(QString target) const;

private:
    ProjectFolder m_folder;
};
