#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class PluginRegistrar;

// Deep links for the app: the link the program was started with, and links that arrive while it
// runs (the system's open-URL event).
void registerAppLinksPlugin(PluginRegistrar *registrar);

// The first argument that is a link with a scheme ("quelvo://login-callback?code=..."), not a
// file path or an option.
std::optional<QString> initialLinkFromArguments(const QStringList &arguments);
