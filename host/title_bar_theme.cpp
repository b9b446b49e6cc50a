/*
 * Inverts the light-theme setting into a dark flag, passing absence through.
 */
#include "title_bar_theme.h"

std::optional<bool> useDarkTitleBar(std::optional<std::uint32_t> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    // 0 gives true; 1 or 7 gives false.
    return *appsUseLightTheme == 0;
}
