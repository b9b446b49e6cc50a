#pragma once

// What network.so exports: one function that makes a transport over Qt Network, owned by the
// caller, or returns null when it cannot.

class HttpTransport;

using NetworkModuleFactory = HttpTransport *(*)();

inline constexpr char networkModuleFactoryName[] = "quelvo_network_transport";
