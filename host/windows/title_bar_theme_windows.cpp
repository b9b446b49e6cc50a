/*
 * Reads the user's app theme from the registry, lets useDarkTitleBar decide, and passes the answer
 * to the window manager.
 */
#include "../title_bar_theme.h"

#include <windows.h>

#include <dwmapi.h>

#ifndef DWMWA_USE_IMMERSIVE_DARK_MODE
#define DWMWA_USE_IMMERSIVE_DARK_MODE 20
#endif

void applyTitleBarTheme(void *windowHandle)
{
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = ::RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // A failed read becomes nullopt, not 0, because 0 would mean dark.
    const std::optional<bool> dark = useDarkTitleBar(
        status == ERROR_SUCCESS ? std::optional<std::uint32_t>(value) : std::nullopt);
    if (!dark)
        return;
    // The attribute is read as a four-byte BOOL, so a C++ bool would have the wrong size.
    const BOOL enable = *dark ? TRUE : FALSE;
    ::DwmSetWindowAttribute(static_cast<HWND>(windowHandle), DWMWA_USE_IMMERSIVE_DARK_MODE, &enable,
                            sizeof(enable));
}
