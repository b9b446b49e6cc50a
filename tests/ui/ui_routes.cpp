// The UI tests see the program's screens by route, as the program's entry point installs them.
#include "screens/screen_routes.h"

namespace {
const bool routesInstalled = [] {
    installRouteTable(screenRoutes());
    return true;
}();
} // namespace
