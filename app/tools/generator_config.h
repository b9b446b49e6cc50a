#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The configuration sections that the launcher-icon and splash-screen generators read: ours
// when the project has none, or the project's own with our keys changed in place.
namespace GeneratorConfig {

constexpr const char *iconImage = "assets/Applogo.png";
constexpr const char *splashImage = "assets/Splashlogo.png";

// The whole section, after a blank line: "\n\n" + its lines, each ending in a line feed.
QString iconBlock();
QString splashBlock(const QString &colour);

// A configuration file's text after the change, and what the user is told about it.
struct ConfigEdit
{
    QString text;
    QStringList notes;
};

// The text with the splash section set to this colour and our logo, for Android 12 and later
// too (their `android_12` block): an existing section keeps its shape, comments and other keys;
// a missing one is appended. `file` names the file in notes and refusals. Raises the input's
// failure for a section it cannot change safely (written twice, or on one line).
ConfigEdit withSplash(const QString &text, const QString &file, const QString &colour);
// The same for the icons_launcher section and our icon.
ConfigEdit withIcon(const QString &text, const QString &file);

// "#" and six hexadecimal digits, either case.
bool isValidSplashColour(const QString &colour);
// "#rrggbb" in lower case from a 32-bit ARGB value (the alpha dropped).
QString splashColourText(std::uint32_t argb);

} // namespace GeneratorConfig
