#include "app_identity.h"

#include "android_label.h"
#include "core/files.h"
#include "helper_packages.h"
#include "package_name.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"

#include "core/text.h"

namespace {

// change_app_package_name reports a project it cannot handle (no android/app/build.gradle, no
// applicationId in it, no iOS project file) with a line starting "ERROR::" on standard output,
// skips that platform and still ends with exit code 0.
QStringList toolErrorLines(const QString &output)
{
    QStringList errors;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(QLatin1String("ERROR::")))
            errors << trim(line);
    }
    return errors;
}

} // namespace

std::optional<QString> AppIdentity::appNameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("App name cannot be empty");
    // rename_app splits its argument at the first "=" and prints its usage for the rest,
    // ending with exit code 0 as if it had worked.
    if (name.contains(u'='))
        return QStringLiteral("App name cannot hold \"=\": the renaming tool cannot take it");
    return std::nullopt;
}

std::optional<QString> AppIdentity::packageNameProblem(const QString &packageName)
{
    if (!isValidPackageName(packageName))
        return QStringLiteral("Invalid package name format: ") + packageName;
    return std::nullopt;
}

QCoro::Task<QString> AppIdentity::renameApp(QString name) const
{
    const ProjectFolder project = m_folder;
    if (const std::optional<QString> problem = appNameProblem(name))
        throw Failure::input(*problem);
    // rename_app writes a literal label over a resource reference.
    const std::optional<AndroidLabel> label = AndroidLabel::read(project);
    // A development tool: nothing of it ends up in the app.
    const QString add =
        HelperPackages::addCommand(readUtf8File(project.filePath(QStringLiteral("pubspec.yaml"))),
                                   QStringLiteral("rename_app"), true);
    const QString script =
        (add.isEmpty() ? QString() : add + u'\n') + QStringLiteral("flutter pub get");
    QList<CommandResult> results;
    try {
        results = co_await CommandRunner::run(script, project);
        // The name goes as one argument of its own, never through a script line.
        const QStringList arguments{QStringLiteral("run"), QStringLiteral("rename_app:main"),
                                    QStringLiteral("all=") + name};
        results << co_await CommandRunner::runCommand(QStringLiteral("dart"), arguments, project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure, QStringLiteral("Failed to change app name"));
    }
    QString text = ToolchainService::formatResults(results);
    if (label) {
        if (const QString note = label->keepResource(name); !note.isEmpty())
            text += u'\n' + note;
    }
    co_return text + QStringLiteral("\nApp name changed successfully to ") + name;
}

QCoro::Task<QString> AppIdentity::changePackageName(QString packageName) const
{
    const ProjectFolder project = m_folder;
    if (const std::optional<QString> problem = packageNameProblem(packageName))
        throw Failure::input(*problem);
    QList<CommandResult> results;
    CommandResult renaming;
    try {
        results = co_await CommandRunner::run(
            QStringLiteral("flutter pub add change_app_package_name\nflutter pub get"), project);
        // The id goes as one argument of its own, whatever the format check lets through.
        const QStringList arguments{QStringLiteral("run"),
                                    QStringLiteral("change_app_package_name:main"), packageName};
        renaming = co_await CommandRunner::runCommand(QStringLiteral("dart"), arguments, project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure,
                                             QStringLiteral("Failed to change package name"));
    }
    // The project's files, not the app's code, are what the tool could not handle: the user is
    // told what it said, with its advice, and the model is not asked.
    const QString output = renaming.stdoutText();
    if (const QStringList errors = toolErrorLines(output); !errors.isEmpty()) {
        throw Failure::environment(QStringLiteral("Failed to change package name: ") +
                                   errors.join(u'\n') + QStringLiteral("\nCommand: ") +
                                   renaming.command + QStringLiteral("\nOutput:\n") + trim(output));
    }
    results << renaming;
    co_return ToolchainService::formatResults(results) +
        QStringLiteral("\nPackage name changed successfully to ") + packageName;
}
