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
    // Made at every start and handed only to the program that started the server (its start
    // line), which keeps it in its owner-only announcement: the server proves itself with it.
    std::string proofKey;
    std::string baseUrl; // "http://HOST:PORT", known once the port is bound
};
