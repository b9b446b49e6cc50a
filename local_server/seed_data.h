#pragma once

#include "server_context.h"

// The rows every backend starts with: the program's configuration in `Important`, the
// "appBuild" counter, and the ready-made apps of `template`. Rows that exist are kept, except
// those that name this server's own address (it changes with the port) and "creditsCharged",
// which are refreshed.
namespace SeedData {

void apply(ServerContext &context);

// What the "apiUrl" row holds: the address of this server's generate function, no secret.
std::string generateUrl(const ServerContext &context);

} // namespace SeedData
