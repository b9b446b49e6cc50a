#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QApplication;

// The program's one dark theme and its fonts and icons.
namespace Theme {
inline const QColor surface{0x2C, 0x3E, 0x50};    // #2C3E50
inline const QColor background{0x1C, 0x25, 0x26}; // #1C2526
inline const QColor accent{0xFF, 0xA0, 0x00};     // #FFA000 (amber)
inline const QColor field{0x34, 0x49, 0x5E};      // #34495E, filled text fields
inline const QColor text{Qt::white};
inline const QColor secondaryText{255, 255, 255, 179}; // white at 70 %
inline const QColor error{0xF4, 0x43, 0x36};           // #F44336
inline const QColor success{0x4C, 0xAF, 0x50};         // #4CAF50

// Loads the fonts from the assets folder (once) and sets the palette, the default font and the
// style sheet on the application.
void apply(QApplication &app);

// The assets folder (fonts/, icons/): the one set with setAssetsFolder, else "data/assets"
// beside the executable, else "../data/assets" (the tests' executables live one level down).
QString assetsFolder();
void setAssetsFolder(const QString &path);
} // namespace Theme

enum class ThemeFont { Poppins, SourceCodePro, RobotoMono };

// A font of the given family, size in logical pixels and weight; the system's sans-serif or
// monospace font when the family's files are absent.
QFont themeFont(ThemeFont family, int pixelSize, QFont::Weight weight = QFont::Normal);

// A Material icon by its name ("visibility", "add", "delete_outline", ...) in the given colour,
// drawn from the SVG at any size; `style` is "filled", "outlined", "round", "sharp" or
// "two-tone". An empty icon when the file is absent.
QIcon materialIcon(const QString &name, const QColor &color = Qt::white,
                   const QString &style = QStringLiteral("filled"));
