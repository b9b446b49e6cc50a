#include "network/network_module.h"
#include "support/library_load_failures.h"

#include <gtest/gtest.h>

// The app library loads network.so on its first request.
TEST(NetworkModule, AMissingOrForeignModuleIsTheEnvironmentsFailureNamingIt)
{
    expectMissingOrForeignLibraryFails([](const QString &path) { NetworkModule::load(path); },
                                       u"network.so"_qs, u"quelvo_network_transport"_qs);
}
