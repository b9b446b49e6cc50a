#pragma once

#include <QString>

#include <functional>
#include <vector>

class EngineContext;

// One platform service binding and how to register it.
struct ServiceRegistration
{
    QString name;
    std::function<void()> registerService;
};

// Runs each registration on its own: one that fails leaves a console line naming it and its
// error, and the others still run. Returns how many succeeded.
int registerEach(const std::vector<ServiceRegistration> &registrations);

// The five bindings of the program: file picker, image picker, Documents folder, preferences
// store, URL opener (the pickers and the opener over the engine's plugins).
std::vector<ServiceRegistration> platformServiceRegistrations(EngineContext *engine);
