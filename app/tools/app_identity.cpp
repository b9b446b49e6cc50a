/*
 * Changes what an app is called and the package name it is published under. Renaming hands the
 * work to the rename_app tool and afterwards repairs the Android label, while the package name is
 * changed by writing a prepared set of file edits directly. Both validate their input before
 * touching the project and return a text report that ends with the new name.
 */
#include "app_identity.h"

#include "android_label.h"
#include "core/files.h"
#include "helper_packages.h"
#include "package_identity.h"
#include "package_name.h"
#include "toolchain/command_runner.h"
#include "toolchain/toolchain_service.h"

#include "core/text.h"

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
    // One command per line: the add command, when there is one, then pub get, which has to finish
    // before dart run can find rename_app.
    const QString script =
        (add.isEmpty() ? QString() : add + u'\n') + QStringLiteral("flutter pub get");
    QList<CommandResult> results;
    try {
        results = co_await CommandRunner::run(script, project);
        // The name goes as one argument of its own, never through a script line.
        const QStringList arguments{QStringLiteral("run"), QStringLiteral("rename_app:main"),
                                    QStringLiteral("all=") + name};
        // Appended to the script's results so the report follows the order of the runs. A name
        // such as My App travels whole as "all=My App", its space included.
        results << co_await CommandRunner::runCommand(QStringLiteral("dart"), arguments, project);
    } catch (const CommandFailure &failure) {
        throw ToolchainService::failureError(failure, QStringLiteral("Failed to change app name"));
    }
    QString text = ToolchainService::formatResults(results);
    // The label was read before the tool ran, because afterwards the reference may already be
    // overwritten. Without one there is nothing to restore.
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
    const QString folder = project.path();
    // Planned in full before the first write and outside the try block, so a refusal keeps its own
    // wording and leaves the files alone.
    const PackageIdentity::Plan plan = PackageIdentity::plan(folder, packageName);
    // All or nothing: a file that cannot be written puts back the ones written before it.
    std::vector<std::pair<QString, QString>> written;
    try {
        for (const PackageIdentity::FileEdit &edit : plan.edits) {
            const QString path = folder + u'/' + edit.relativePath;
            const QString before = readUtf8File(path);
            writeUtf8FileAtomically(path, edit.text);
            // Recorded after the write has succeeded, so a rollback touches just the files that
            // were replaced.
            written.emplace_back(path, before);
        }
    } catch (const std::exception &error) {
        for (const auto &[path, before] : written) {
            // A file that cannot be restored must not stop the rest from being restored, nor hide
            // the error that started the rollback.
            try {
                writeUtf8FileAtomically(path, before);
            } catch (const std::exception &) {
            }
        }
        throw Failure(QStringLiteral("Failed to change package name: ") + errorString(error),
                      failureKind(error));
    }
    QString report;
    for (const PackageIdentity::FileEdit &edit : plan.edits)
        report +=
            QStringLiteral("- ") + edit.relativePath + QStringLiteral(": ") + edit.change + u'\n';
    // A plan without edits still counts as success; the report then says the name was already in
    // place.
    report = report.isEmpty() ? QStringLiteral("The project already has this package name.\n")
                              : QStringLiteral("Changed:\n") + report;
    for (const QString &note : plan.notes)
        report += note + u'\n';
    report += QStringLiteral("The Android namespace and the app's code stay where they are.");
    co_return report + QStringLiteral("\nPackage name changed successfully to ") + packageName;
}
