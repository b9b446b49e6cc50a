#pragma once

#include <QList>
#include <QString>

// The icon a row of the explorer shows; views pick the glyph.
enum class FileIcon {
    SourceCode,
    PlainText,
    Settings,
    Document,
    Data,
    Image,
    NativeSource,
    BuildScript,
    GenericFile,
    LibFolder,
    AssetsFolder,
    TestFolder,
    AndroidFolder,
    IosFolder,
    WebFolder,
    WindowsFolder,
    MacosFolder,
    LinuxFolder,
    Folder,
};

// One row of the explorer. relPath ("lib/main.dart") is a file's identity in the workspace.
struct FileTreeEntry
{
    QString name;
    QString relPath;
    FileIcon icon = FileIcon::GenericFile;
    bool isDirectory = false;
    QList<FileTreeEntry> children;
};
