#pragma once

#include "operation_control.h"
#include "project_folder.h"

#include "core/command_result.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Runs external tools as child processes: output is echoed to the program's own streams while
// it is collected in full, and a non-zero exit or a failed start raises CommandFailure. The
// children of an operation are listed with its control (which follows their output and can stop
// them); without a control nothing can stop a child, which suits only quick checks.
class CommandRunner
{
public:
    // Runs each non-blank line of the script in turn; stops at the first failure. An
    // unterminated quote raises FormatError after the earlier lines have run.
    static QCoro::Task<QList<CommandResult>> run(QString script,
                                                 std::optional<QString> workingDirectory = {},
                                                 OperationControlPointer control = {});
    // In a project folder, for the operation it was checked for.
    static QCoro::Task<QList<CommandResult>> run(QString script, ProjectFolder folder);

    // Secrets that reach the child through its environment, out of the system's process list:
    // the child receives `childArguments` in place of the written-out arguments (which keep the
    // secrets at their masked positions) and `variables` added to the program's environment.
    struct EnvironmentSecrets
    {
        QStringList childArguments;
        QHash<QString, QString> variables;
    };

    // One command as an executable and its arguments, each reaching the child as exactly one
    // argument. Arguments at the secret positions are masked wherever the line is written out.
    static QCoro::Task<CommandResult>
    runCommand(QString executable, QStringList arguments,
               std::optional<QString> workingDirectory = {}, QSet<int> secretArguments = {},
               std::optional<EnvironmentSecrets> environmentSecrets = {},
               OperationControlPointer control = {});
    static QCoro::Task<CommandResult> runCommand(QString executable, QStringList arguments,
                                                 ProjectFolder folder,
                                                 QSet<int> secretArguments = {},
                                                 std::optional<EnvironmentSecrets> secrets = {});

    // What stands in for a secret argument.
    static const QString &mask();

    // The words of one script line; raises FormatError for an unterminated quote.
    static QStringList splitWords(QStringView line);

    // The full path of an executable found on the PATH, or no value. "dart" is the one beside
    // the "flutter" found on the PATH when there is one there.
    static std::optional<QString> findExecutable(const QString &name);
};
