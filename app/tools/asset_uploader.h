#pragma once

#include "toolchain/project_folder.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Copies picked files into a project's "assets" folder and declares that folder in
// pubspec.yaml. Runs no command. The copy yields to the event loop between blocks, and the folder
// is copied before it first does, so the object may go while the copy runs.
class AssetUploader
{
public:
    explicit AssetUploader(ProjectFolder folder) : m_folder(std::move(folder)) {}

    // Files are copied in the given order under their own names, replacing same-named ones. File
    // system failures propagate; files copied before one stay.
    QCoro::Task<QString> uploadAssets(QStringList files) const;

private:
    ProjectFolder m_folder;
};
