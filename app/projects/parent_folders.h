#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

// The folders from a project down to one of its paths, as everything that writes or deletes in
// the project needs them (the history's restore, the workspace's new and delete): real folders,
// or missing ones made on the way down, none a link and none with a ".git" of its own. Through
// such a folder a write or a deletion lands outside the project or in another repository, where
// the history cannot undo it.
namespace ParentFolders {

// A symbolic link, or on Windows a junction.
bool isLink(const QFileInfo &info);
// Why relPath's parent folders are not usable, as a sentence naming the folder ("lib/shared is a
// link"); no value when they are. relPath is relative to projectFolder, with '/' or '\'.
std::optional<QString> problem(const QString &projectFolder, const QString &relPath);

} // namespace ParentFolders
