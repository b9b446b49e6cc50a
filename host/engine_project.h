#pragma once

#include "engine.h"

#include <QString>

#include <string>
#include <vector>

// The engine's start-up description: where its assets, ICU data and the app library are, which
// entry point to run and with which arguments. The paths stay relative, as built; the engine
// takes them from the executable's folder.
struct EngineProject
{
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    std::string entryPoint; // empty: the engine's default entry point
    std::vector<std::string> entryPointArguments;

    // base + "/assets", base + "/icudtl.dat", base + "/app.so"
    static EngineProject forBaseFolder(const QString &base);

    EngineProperties engineProperties() const;
};
