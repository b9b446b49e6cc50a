#pragma once

class Engine;

// Registers the three native plugins with the engine, in this order: app links, file selector,
// URL launcher.
void attachNativePlugins(Engine *engine);
