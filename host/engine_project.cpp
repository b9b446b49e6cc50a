/*
 * Builds the engine's file paths by plain text joining, so the base "data" gives "data/assets",
 * and packs them for the engine.
 */
#include "engine_project.h"

EngineProject EngineProject::forBaseFolder(const QString &base)
{
    // The entry point and its arguments stay empty here, for the caller to fill in.
    EngineProject project;
    project.assetsPath = base + QStringLiteral("/assets");
    project.icuDataPath = base + QStringLiteral("/icudtl.dat");
    project.appLibraryPath = base + QStringLiteral("/app.so");
    return project;
}

EngineProperties EngineProject::engineProperties() const
{
    return EngineProperties{assetsPath, icuDataPath, appLibraryPath, entryPoint,
                            entryPointArguments};
}
