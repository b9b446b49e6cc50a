/*
 * Hands each plugin a registrar of its own, asked from the engine by name, so the engine must
 * exist before this runs.
 */
#include "native_plugins.h"

#include "app_links_plugin.h"
#include "engine.h"
#include "file_selector_plugin.h"
#include "url_launcher_plugin.h"

void attachNativePlugins(Engine *engine)
{
    registerAppLinksPlugin(engine->registrarForPlugin(QStringLiteral("AppLinksPlugin")));
    registerFileSelectorPlugin(engine->registrarForPlugin(QStringLiteral("FileSelectorPlugin")));
    registerUrlLauncherPlugin(engine->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")));
}
