#pragma once

#include "toolchain/operation_control.h"

#include <functional>

// Ctrl-C, and on Linux and macOS also SIGTERM and SIGHUP. The first one stops the running
// operation as the window's "Stop" does, when the command has one that takes it; otherwise the
// running children and the model request in flight are ended and, when there are none, the
// program ends at once. A second one kills every child at once and ends the program. The exit
// code is 130 either way.
namespace Interrupt {

inline constexpr int exitCode = 130;

// Called once from main, with the application object in place and the registry of the
// command's operations, which main owns.
void install(OperationControls &controls);
// A control for an operation the command runs outside a workspace (generate, create): Ctrl-C
// stops it.
OperationControlPointer newControl();
// The command's own way to stop; it returns false when it had nothing to stop. An empty
// function removes it.
void setStopHandler(std::function<bool()> handler);
// The line the terminal shows for a stop.
const char *stoppedLine();

} // namespace Interrupt
