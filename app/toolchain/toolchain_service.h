#pragma once

#include "core/command_result.h"
#include "core/errors.h"
#include "project_folder.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// Runs and builds the app of one checked project folder, and the texts that command results and
// failures are shown as, which the project tools (app/tools) share.
//
// A screen closed mid-operation destroys its service while the operation's task runs on, so every
// operation copies the folder before its first suspension and never touches the service after it.
class ToolchainService
{
public:
    explicit ToolchainService(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // How much of standard output a failure shows when standard error says little.
    static constexpr qsizetype outputLinesShown = 60;

    static QString formatResults(const QList<CommandResult> &results);
    // A failed command as the user and the model see it: under `label`, the command, its exit
    // code, its standard error and, where that says little, the end of its output. A failure
    // the SDK blames on the machine (a missing device, SDK or toolchain) is the environment's
    // and says what to do; a command that could not start is a missing tool.
    static Failure failureError(const CommandFailure &failure, const QString &label);
    // Why Flutter cannot build a Windows app in this folder (a character its build refuses, or
    // on Windows a letter outside ASCII), or none.
    static std::optional<QString> windowsPathProblem(const QString &folder);

    // Runs the app on one of runDevices() until it is closed.
    QCoro::Task<QString> runApp(QString device) const;
    // A release build for "apk", "web" or "appbundle", in any letter case.
    QCoro::Task<QString> build(QString target) const;

private:
    ProjectFolder m_folder;
};
