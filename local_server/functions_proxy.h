#pragma once

#include "server_context.h"

namespace httplib {
class Server;
}

// /functions/v1/generate: for signed-in users only (401), who pay one credit per answer (402
// INSUFFICIENT_CREDITS at none, given back when the model fails) unless x-quelvo-operation
// names a free operation, within a rate limit and a daily cap of free calls (429). It forwards
// the request body unchanged to the generative API's generateContent method with the key from
// this server's environment, and answers with the status and body that came back; with the
// openai provider, as a chat completion translated both ways. The key never leaves the server.
void registerFunctionsProxy(httplib::Server &server, ServerContext &context);
