#pragma once

#include "server_context.h"

namespace httplib {
class Server;
}

// /functions/v1/generate: for signed-in users only (401, also for a token whose session was
// signed out), who pay one credit per answer (402 INSUFFICIENT_CREDITS at none) unless
// x-quelvo-operation names a free operation, which belongs to paid work (429
// FREE_CALLS_USED_UP past the free calls per paid call of the window, 429 past the daily cap),
// within a rate limit (429). Only the program's request shape goes on (400 otherwise, 413 over
// QUELVO_MAX_PROMPT_BYTES), its body unchanged, to the generative API's generateContent method
// with the key from this server's environment; the answer comes back with its status and body
// (with the openai provider, as a chat completion translated both ways). The call is paid only
// for a 2xx answer with text: a model failure, no answer, or a caller that closed its connection
// before the answer (the model request is then ended) gives the credit back. The key never
// leaves the server.
void registerFunctionsProxy(httplib::Server &server, ServerContext &context);
