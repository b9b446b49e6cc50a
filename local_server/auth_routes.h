#pragma once

#include "server_context.h"

namespace httplib {
class Server;
}

// /auth/v1: sign-up (with a PKCE challenge), the token grants password, refresh_token and pkce,
// logout, the current user, and the e-mail confirmation link.
void registerAuthRoutes(httplib::Server &server, ServerContext &context);
