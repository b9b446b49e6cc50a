#include "project_folder.h"

#include "core/errors.h"

#include <QFileInfo>

// A folder that is gone or is no Flutter project is the disk's state, not the code's.
ProjectFolder ProjectFolder::check(const std::optional<QString> &folder,
                                   OperationControlPointer control)
{
    if (!folder)
        throw Failure::environment(QStringLiteral("No project selected"));
    if (!QFileInfo(*folder).isDir())
        throw Failure::environment(QStringLiteral("Project directory does not exist: ") + *folder);
    if (!QFileInfo::exists(*folder + QStringLiteral("/pubspec.yaml")))
        throw Failure::environment(
            QStringLiteral("Not a valid Flutter project: pubspec.yaml not found"));
    return ProjectFolder(*folder, std::move(control));
}
