#include "screens/workspace/file_icons.h"

#include "shell/theme.h"

#include <QColor>

namespace {

struct Glyph
{
    const char *name;
    QColor color;
};

Glyph glyphOf(FileIcon kind)
{
    const QColor folder(0xDC, 0xB6, 0x7A);
    switch (kind) {
    case FileIcon::SourceCode:
        return {"code", QColor(0x42, 0xA5, 0xF5)};
    case FileIcon::PlainText:
        return {"text_snippet", QColor(0xB0, 0xBE, 0xC5)};
    case FileIcon::Settings:
        return {"settings", QColor(0xEF, 0x53, 0x50)};
    case FileIcon::Document:
        return {"description", QColor(0x90, 0xCA, 0xF9)};
    case FileIcon::Data:
        return {"data_object", QColor(0xFF, 0xCA, 0x28)};
    case FileIcon::Image:
        return {"image", QColor(0xAB, 0x47, 0xBC)};
    case FileIcon::NativeSource:
        return {"memory", QColor(0x26, 0xA6, 0x9A)};
    case FileIcon::BuildScript:
        return {"construction", QColor(0x8D, 0x6E, 0x63)};
    case FileIcon::GenericFile:
        return {"insert_drive_file", QColor(0xB0, 0xBE, 0xC5)};
    case FileIcon::LibFolder:
        return {"library_books", QColor(0x42, 0xA5, 0xF5)};
    case FileIcon::AssetsFolder:
        return {"perm_media", folder};
    case FileIcon::TestFolder:
        return {"science", QColor(0x66, 0xBB, 0x6A)};
    case FileIcon::AndroidFolder:
        return {"android", QColor(0x9C, 0xCC, 0x65)};
    case FileIcon::IosFolder:
        return {"phone_iphone", QColor(0xE0, 0xE0, 0xE0)};
    case FileIcon::WebFolder:
        return {"web", QColor(0x29, 0xB6, 0xF6)};
    case FileIcon::WindowsFolder:
        return {"desktop_windows", QColor(0x4F, 0xC3, 0xF7)};
    case FileIcon::MacosFolder:
        return {"laptop_mac", QColor(0xE0, 0xE0, 0xE0)};
    case FileIcon::LinuxFolder:
        return {"computer", QColor(0xFF, 0xB7, 0x4D)};
    case FileIcon::Folder:
        break;
    }
    return {"folder", folder};
}

} // namespace

QIcon FileIcons::icon(FileIcon kind)
{
    const Glyph glyph = glyphOf(kind);
    return materialIcon(QString::fromLatin1(glyph.name), glyph.color);
}
