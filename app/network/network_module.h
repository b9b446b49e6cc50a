#pragma once

// network.so, the app library's transport over Qt Network: loaded on the first request rather
// than with the program, since Qt Network and the libraries it pulls in (Kerberos, libproxy) cost
// the start-up several milliseconds and nothing before the first frame sends a request.

#include "core/http_transport.h"
#include "network_module_factory.h"

#include <QString>

#include <memory>

class NetworkModule
{
public:
    // network.so beside the library this code is linked into (the app library's data folder).
    static QString defaultPath();
    // Loads the module and finds its factory; a Failure of the environment, naming the file,
    // when it cannot be loaded or lacks the factory. Never unloaded.
    static NetworkModule load(const QString &path);

    // A new transport of the module; a Failure of the environment when it cannot make one.
    std::unique_ptr<HttpTransport> makeTransport() const;

private:
    NetworkModule(QString path, NetworkModuleFactory factory);

    QString m_path;
    NetworkModuleFactory m_factory;
};

// The default module, loaded on the first call; a failed load raises its Failure and is tried
// again on the next call.
const NetworkModule &networkModule();
