#pragma once

#include "workspace/file_tree_entry.h"

#include <QIcon>

// The glyph and colour of each kind of explorer icon.
namespace FileIcons {
QIcon icon(FileIcon kind);
} // namespace FileIcons
