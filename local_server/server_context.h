#pragma once

#include "server_options.h"
#include "store.h"

#include <string>

// What every group of routes needs: the options, the database and the server's keys.
struct ServerContext
{
    ServerOptions options;
    Store &store;
    std::string jwtSecret;
    std::string anonKey;
    std::string baseUrl; // "http://HOST:PORT", known once the port is bound
};
