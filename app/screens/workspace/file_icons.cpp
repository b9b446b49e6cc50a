/*
 * Turns a kind of tree entry into a tinted icon in two steps: a switch picks a glyph name with a
 * theme colour, then both go to materialIcon. It keeps no state between calls.
 */
#include "screens/workspace/file_icons.h"

#include "shell/theme.h"

#include <QColor>

namespace {

struct Glyph
{
    // Points at a string literal, which lives as long as the program, so a Glyph can be returned
    // and copied freely.
    const char *name;
    QColor color;
};

Glyph glyphOf(FileIcon kind)
{
    // There is no default label, so a compiler that checks switches over enums can report a new
    // kind that has no case here.
    switch (kind) {
    case FileIcon::SourceCode:
        return {"code", Theme::FileColor::source};
    case FileIcon::PlainText:
        return {"text_snippet", Theme::FileColor::plainText};
    case FileIcon::Settings:
        return {"settings", Theme::FileColor::settings};
    case FileIcon::Document:
        return {"description", Theme::FileColor::document};
    case FileIcon::Data:
        return {"data_object", Theme::FileColor::data};
    case FileIcon::Image:
        return {"image", Theme::FileColor::image};
    case FileIcon::NativeSource:
        return {"memory", Theme::FileColor::nativeSource};
    case FileIcon::BuildScript:
        return {"construction", Theme::FileColor::buildScript};
    case FileIcon::GenericFile:
        return {"insert_drive_file", Theme::FileColor::plainText};
    case FileIcon::LibFolder:
        return {"library_books", Theme::FileColor::source};
    case FileIcon::AssetsFolder:
        return {"perm_media", Theme::FileColor::folder};
    case FileIcon::TestFolder:
        return {"science", Theme::FileColor::test};
    case FileIcon::AndroidFolder:
        return {"android", Theme::FileColor::android};
    case FileIcon::IosFolder:
        return {"phone_iphone", Theme::FileColor::apple};
    case FileIcon::WebFolder:
        return {"web", Theme::FileColor::web};
    case FileIcon::WindowsFolder:
        return {"desktop_windows", Theme::FileColor::windows};
    case FileIcon::MacosFolder:
        return {"laptop_mac", Theme::FileColor::apple};
    case FileIcon::LinuxFolder:
        return {"computer", Theme::FileColor::linuxDesktop};
    // Leaves the switch for the final return, which also gives a value outside the enum the plain
    // folder icon instead of running off the end of the function.
    case FileIcon::Folder:
        break;
    }
    return {"folder", Theme::FileColor::folder};
}

} // namespace

QIcon FileIcons::icon(FileIcon kind)
{
    const Glyph glyph = glyphOf(kind);
    return materialIcon(QString::fromLatin1(glyph.name), glyph.color);
}
