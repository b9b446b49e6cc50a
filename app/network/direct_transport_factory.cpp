// makeHttpTransport() of every program but the app library: Qt Network linked in.
#include "qt_http_transport.h"

std::unique_ptr<HttpTransport> makeHttpTransport()
{
    return std::make_unique<QtHttpTransport>();
}
