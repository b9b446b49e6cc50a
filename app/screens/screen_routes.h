#pragma once

#include "shell/routes.h"

// Every screen of the program by route, for installRouteTable at start-up.
RouteTable screenRoutes();
