#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

// Copies picked files into a project's "assets" folder and declares that folder in
// pubspec.yaml. Works on the project folder as it is: no project check and no command.
class AssetUploader
{
public:
    // Files are copied in the given order under their own names, replacing same-named ones.
    // File system failures propagate; files copied before one stay.
    static QCoro::Task<QString> uploadAssets(QString projectFolder, QStringList files);
};
