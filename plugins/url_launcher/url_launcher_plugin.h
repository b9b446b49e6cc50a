#pragma once

class PluginRegistrar;
class QUrl;

// Opens web addresses in the user's default browser.
void registerUrlLauncherPlugin(PluginRegistrar *registrar);

// Whether the launcher opens `url`: web and mail addresses only. Other schemes (file:, a custom
// handler) could start programs, and the addresses come partly from the backend.
bool isLaunchableUrl(const QUrl &url);
