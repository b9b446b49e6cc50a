#include "project_folder.h"

#include "core/errors.h"

#include <QFileInfo>

ProjectFolder ProjectFolder::check(const std::optional<QString> &folder,
                                   OperationControlPointer control)
{
    if (!folder)
        throw Failure(QStringLiteral("No project selected"));
    if (!QFileInfo(*folder).isDir())
        throw Failure(QStringLiteral("Project directory does not exist: ") + *folder);
    if (!QFileInfo::exists(*folder + QStringLiteral("/pubspec.yaml")))
        throw Failure(QStringLiteral("Not a valid Flutter project: pubspec.yaml not found"));
    return ProjectFolder(*folder, std::move(control));
}
