#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Copies picked files into a project's "assets" folder and declares that folder in
// pubspec.yaml. Runs no command; the project check comes first, so a mistyped project gets no
// folder.
class AssetUploader
{
public:
    // Raises the failures of ToolchainService::checkProject. Files are copied in the given order
    // under their own names, replacing same-named ones. File system failures propagate; files
    // copied before one stay.
    static QCoro::Task<QString> uploadAssets(QString projectFolder, QStringList files);
};
