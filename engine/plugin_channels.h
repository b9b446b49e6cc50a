#pragma once

// The channels of the three native plugins, shared by the plugins and the app that calls them.
//
// app links     "getInitialLink" -> the link the program was started with (text) or nothing;
//               the plugin sends "link" (text) to the app for every link that arrives later.
// file selector "openFiles" {title, extensions (list of text, no dots; empty: any file),
//               multiple (bool)} -> list of absolute paths, empty when the user cancels.
// URL launcher  "launch" {url} -> bool; answers before the call returns.
namespace PluginChannels {
inline constexpr char appLinks[] = "quelvo/app_links";
inline constexpr char fileSelector[] = "quelvo/file_selector";
inline constexpr char urlLauncher[] = "quelvo/url_launcher";
} // namespace PluginChannels
