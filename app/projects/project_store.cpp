#include "project_store.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/folder_removal.h"
#include "core/platform.h"
#include "dart_package_name.h"
#include "pubspec_description.h"
#include "toolchain/command_runner.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

// Creation time on Windows, the status-change time elsewhere; invalid when the folder cannot be
// examined.
QDateTime folderTime(const QFileInfo &info)
{
#ifdef Q_OS_WIN
    return info.birthTime();
#else
    return info.metadataChangeTime();
#endif
}

bool isFolder(const QString &path)
{
    return QFileInfo(path).isDir();
}

} // namespace

QString ProjectStore::projectsRoot()
{
    return documentsFolder() + QStringLiteral("/quelvo_dev/projects");
}

QString ProjectStore::projectPath(const QString &name)
{
    return projectsRoot() + u'/' + name;
}

QString ProjectStore::checkedProjectPath(const QString &name)
{
    if (name.isEmpty())
        throw Failure::input(QStringLiteral("Project name cannot be empty"));
    if (!isFolderName(name))
        throw Failure::input(QStringLiteral("Invalid project name: ") + name);
    return projectPath(name);
}

ProjectFolder ProjectStore::projectFolder(const QString &name)
{
    return ProjectFolder::check(checkedProjectPath(name));
}

bool ProjectStore::isFolderName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
           !name.contains(u'\\');
}

bool ProjectStore::isValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_';
    });
}

std::optional<QString> ProjectStore::newNameProblem(const QString &name)
{
    if (isValidName(name))
        return std::nullopt;
    return QStringLiteral("Invalid project name (use letters, numbers, underscores only)");
}

QCoro::Task<QStringList> ProjectStore::listProjects()
{
    const QString root = projectsRoot();
    try {
        if (!QDir().mkpath(root))
            throw FileSystemError(QStringLiteral("Creation failed"), root);
        QDir dir(root);
        if (!dir.isReadable())
            throw FileSystemError(QStringLiteral("Directory listing failed"), root);
        // Links are not projects: only real folders directly in the root.
        const QFileInfoList entries = dir.entryInfoList(
            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Unsorted);
        struct Entry
        {
            QString name;
            QDateTime time;
        };
        std::vector<Entry> projects;
        projects.reserve(size_t(entries.size()));
        for (const QFileInfo &info : entries) {
            const QDateTime time = folderTime(info);
            if (!time.isValid())
                throw FileSystemError(QStringLiteral("Cannot examine folder"),
                                      info.absoluteFilePath());
            projects.push_back({info.fileName(), time});
        }
        std::stable_sort(projects.begin(), projects.end(),
                         [](const Entry &a, const Entry &b) { return a.time > b.time; });
        QStringList names;
        for (const Entry &entry : projects)
            names << entry.name;
        co_return names;
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error fetching projects: ") + errorString(error));
        co_return QStringList{};
    }
}

QCoro::Task<QDateTime> ProjectStore::projectTime(QString name)
{
    const QDateTime time = folderTime(QFileInfo(projectsRoot() + u'/' + name));
    if (!time.isValid())
        co_return QDateTime::currentDateTime();
    co_return time;
}

QCoro::Task<QString> ProjectStore::projectDescription(QString name)
{
    try {
        const std::optional<QString> pubspec =
            readUtf8FileIfExists(projectPath(name) + QStringLiteral("/pubspec.yaml"));
        const QString description =
            pubspec ? PubspecDescription::find(*pubspec).value_or(QString()) : QString();
        // What `flutter create` writes when given no --description (flutter_tools
        // lib/src/commands/create.dart) says nothing of the app: the same on every card.
        if (description != QLatin1String("A new Flutter project."))
            co_return description;
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Could not read the description of project %1: %2")
                        .arg(name, errorString(error)));
    }
    co_return QString();
}

QCoro::Task<> ProjectStore::createProject(QString name, OperationControlPointer control)
{
    if (const std::optional<QString> problem = newNameProblem(name))
        throw Failure::input(*problem);
    const QString root = projectsRoot();
    if (isFolder(root + u'/' + name))
        throw Failure::input(QStringLiteral("Project already exists"));
    try {
        // The SDK creates the folder; the root itself may not exist yet on a first run.
        QDir().mkpath(root);
        // The name goes as one argument of its own, never through a script line. The SDK
        // names the app's package after the folder and refuses a folder name that is no valid
        // package name ("MyApp", "2048game", "class"): such a folder keeps its name and the
        // package gets one derived from it.
        QStringList arguments{QStringLiteral("create")};
        if (!DartPackageName::isValid(name))
            arguments << QStringLiteral("--project-name") << DartPackageName::forFolder(name);
        arguments << name;
        co_await CommandRunner::runCommand(QStringLiteral("flutter"), arguments, root, {}, {},
                                           control);
    } catch (const std::exception &error) {
        // A missing SDK stays the machine's failure, not the project's.
        throw Failure(QStringLiteral("Failed to create project: ") + errorString(error),
                      failureKind(error));
    }
}

QCoro::Task<> ProjectStore::deleteProject(QString name)
{
    const QString path = projectsRoot() + u'/' + name;
    // A name that leaves the root (or is the root) never names a project.
    // A link is not a project: deleting through it would empty whatever it points at.
    if (!isFolderName(name) || !isFolder(path) || QFileInfo(path).isSymLink())
        throw Failure(QStringLiteral("Project does not exist"));
    // A built project holds tens of thousands of files: the window stays alive meanwhile.
    const bool removed = co_await removeFolderRecursively(path);
    if (!removed) {
        throw Failure(QStringLiteral("Failed to delete project: ") +
                      FileSystemError(QStringLiteral("Deletion failed"), path).toString());
    }
}

QCoro::Task<bool> ProjectStore::hasGeneratedCode(QString name)
{
    try {
        const QString text =
            readUtf8FileIfExists(projectPath(name) + QStringLiteral("/lib/main.dart"))
                .value_or(QString());
        co_return !text.isEmpty() &&
            !text.contains(QStringLiteral("void main() { runApp(const MyApp()); }"));
    } catch (const std::exception &) {
        co_return false;
    }
}
