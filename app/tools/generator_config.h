#pragma once

#include <QString>

#include <cstdint>

// The configuration blocks that the launcher-icon and splash-screen generators read from
// pubspec.yaml.
namespace GeneratorConfig {

QString iconBlock();
QString iconPresenceTest();
QString splashBlock(const QString &colour);
QString splashPresenceTest();

// Unchanged when the text holds the presence test; otherwise the text without its trailing
// white space, followed by the block (which starts with a blank line).
QString appendBlock(const QString &pubspec, const QString &block, const QString &presenceTest);

// "#" and six hexadecimal digits, either case.
bool isValidSplashColour(const QString &colour);
// "#rrggbb" in lower case from a 32-bit ARGB value (the alpha dropped).
QString splashColourText(std::uint32_t argb);

} // namespace GeneratorConfig
