#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The launcher icon and the splash screen: the picked image under a fixed name in assets/, the
// generator's block in pubspec.yaml, then the generator itself. Every operation copies the folder
// before its first suspension, so the object may go while one runs.
class AppBranding
{
public:
    explicit AppBranding(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // Raises "Image file does not exist: " + the path, and "Failed to change app icon" with the
    // failed command.
    QCoro::Task<QString> changeAppIcon(QString imagePath) const;
    // The colour is "#RRGGBB"; raises as above, with "Failed to create splash screen".
    QCoro::Task<QString> createSplashScreen(QString imagePath, QString colour) const;

    // Why these cannot be used, before anything is copied; none when they can.
    static std::optional<QString> imageProblem(const QString &imagePath);
    static std::optional<QString> colourProblem(const QString &colour);

private:
    ProjectFolder m_folder;
};
