/*
 * Finds the shared library beside the binary that holds this code, resolves its one factory
 * function and hands out the transports that function makes. The first request for the module runs
 * defaultPath() and then load(), and the result is kept in a static that later calls share. A
 * failed load, a missing factory and a null transport are each raised as an environment Failure
 * naming the path.
 */
#include "network_module.h"

#include "core/errors.h"

#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <vector>
#else
#include <dlfcn.h>
#endif

namespace {

Failure unusable(const QString &path, const QString &why)
{
    return Failure::environment(QStringLiteral("Requests need the network module (") + path +
                                QStringLiteral("), which ") + why);
}

// The file of the library (or program) this function is linked into.
QString ownFile()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    // The address of this very function picks the module, so a library gets its own file and not
    // the host program's; with the refcount unchanged there is no handle to release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ownFile), &module))
        return {};
    // Long paths included.
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
    return QString::fromWCharArray(path.data(), int(length));
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&ownFile), &info) || !info.dli_fname)
        return {};
    return QString::fromLocal8Bit(info.dli_fname);
#endif
}

} // namespace

QString NetworkModule::defaultPath()
{
    return QFileInfo(ownFile()).absolutePath() + QStringLiteral("/network.so");
}

NetworkModule NetworkModule::load(const QString &path)
{
    // Never unloaded: its transports may live until the end.
    QLibrary library(path);
    // Destroying a QLibrary does not unload it, so the factory pointer stays valid after this
    // local object goes.
    if (!library.load())
        throw unusable(path, QStringLiteral("could not be loaded: ") + library.errorString());
    const auto factory =
        reinterpret_cast<NetworkModuleFactory>(library.resolve(networkModuleFactoryName));
    if (!factory)
        throw unusable(path, QStringLiteral("lacks ") + QLatin1String(networkModuleFactoryName));
    return NetworkModule(path, factory);
}

NetworkModule::NetworkModule(QString path, NetworkModuleFactory factory)
    : m_path(std::move(path)), m_factory(factory)
{
}

std::unique_ptr<HttpTransport> NetworkModule::makeTransport() const
{
    std::unique_ptr<HttpTransport> transport(m_factory());
    if (!transport)
        throw unusable(m_path, QStringLiteral("could not make a transport"));
    return transport;
}

const NetworkModule &networkModule()
{
    // A static whose initialiser throws stays uninitialised, which is what lets the next call try
    // again.
    static const NetworkModule module = NetworkModule::load(NetworkModule::defaultPath());
    return module;
}
