#pragma once

#include "server_context.h"

#include <string>

namespace httplib {
class Server;
}

// /storage/v1: public objects (template thumbnails) and signed object addresses (the logo).
void registerStorageRoutes(httplib::Server &server, ServerContext &context);

// A signed address of the logo, valid for `lifetime` seconds.
std::string signedLogoUrl(const ServerContext &context, long long lifetime);
