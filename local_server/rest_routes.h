#pragma once

#include "server_context.h"

namespace httplib {
class Server;
}

// /rest/v1/<table>: select, insert, update and delete in the REST interface's request and
// answer forms, under the access rules.
void registerRestRoutes(httplib::Server &server, ServerContext &context);
