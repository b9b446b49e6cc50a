#pragma once

#include "server_context.h"

namespace httplib {
class Server;
} // namespace httplib

// GET /quelvo/v1/proof?nonce=N answers {"proof": lower-case hex of HMAC-SHA256(proof key, N)}.
// A program or command that finds the local backend's announcement asks this first, with a
// fresh nonce, and sends nothing of the user's (not even the anonymous key) to a server that
// cannot answer it: another user's process may have taken the port of one that ended.
void registerProofRoute(httplib::Server &server, const ServerContext &context);
