#pragma once

#include <cstdint>
#include <optional>

// The title bar follows the system's app theme: dark when "AppsUseLightTheme" is 0, light for
// any other value; no value (unreadable) leaves the system default.
std::optional<bool> useDarkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

#ifdef _WIN32
// Reads the registry value and sets the window's dark-mode attribute.
void applyTitleBarTheme(void *windowHandle);
#endif
