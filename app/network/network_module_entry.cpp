// network.so: the transport over Qt Network, for the app library to load on its first request.
#include "network_module_factory.h"
#include "qt_http_transport.h"

#include <QtGlobal>

#include <type_traits>

extern "C" Q_DECL_EXPORT HttpTransport *quelvo_network_transport() noexcept
{
    // Nothing is thrown into the app library: this module's types are hidden, so it could not
    // catch them by type.
    try {
        return new QtHttpTransport;
    } catch (...) {
        return nullptr;
    }
}

static_assert(std::is_convertible_v<decltype(&quelvo_network_transport), NetworkModuleFactory>);
