#pragma once

#include "server_context.h"

namespace httplib {
class Server;
}

// /functions/v1/generate: forwards the request body unchanged to the generative API's
// generateContent method with the key from this server's environment, and answers with the
// status and body that came back; with the openai provider, as a chat completion translated both
// ways. The key never leaves the server.
void registerFunctionsProxy(httplib::Server &server, ServerContext &context);
