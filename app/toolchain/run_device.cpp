/*
 * Builds the list of devices the app can be run on and looks ids up in it. The host system is
 * fixed at compile time, so the list is built once and both lookups search it: one answers a miss
 * with nullopt, the other raises an input failure.
 */
#include "run_device.h"

#include "core/errors.h"

#include <QStringList>

namespace {

// device("edge", "Edge") gives the command "flutter run -d edge" and the label "Run on Edge".
RunDevice device(const QString &id, const QString &name)
{
    return {id,
            name,
            QStringLiteral("flutter run -d ") + id,
            QStringLiteral("\nApp running on ") + name,
            QStringLiteral("Failed to run app on ") + name,
            QStringLiteral("Run on ") + name};
}

} // namespace

HostSystem currentHostSystem()
{
#if defined(Q_OS_WIN)
    return HostSystem::Windows;
#elif defined(Q_OS_MACOS)
    return HostSystem::MacOS;
#else
    // Any platform that is neither Windows nor macOS counts as Linux.
    return HostSystem::Linux;
#endif
}

QList<RunDevice> runDevicesOn(HostSystem host)
{
    QList<RunDevice> devices;
    switch (host) {
    case HostSystem::Linux:
        devices << device(QStringLiteral("linux"), QStringLiteral("Linux"));
        break;
    case HostSystem::MacOS:
        devices << device(QStringLiteral("macos"), QStringLiteral("macOS"));
        break;
    case HostSystem::Windows:
        devices << device(QStringLiteral("windows"), QStringLiteral("Windows"));
        // flutter_tools lib/src/web/web_device.dart looks for Edge on Windows alone.
        devices << device(QStringLiteral("edge"), QStringLiteral("Edge"));
        break;
    }
    // Outside the switch because every host gets it; Windows ends up with windows, edge, chrome.
    devices << device(QStringLiteral("chrome"), QStringLiteral("Chrome"));
    return devices;
}

const QList<RunDevice> &runDevices()
{
    static const QList<RunDevice> devices = runDevicesOn(currentHostSystem());
    return devices;
}

std::optional<RunDevice> findRunDevice(const QString &id)
{
    // The comparison is case-sensitive: "Linux" does not find "linux".
    for (const RunDevice &device : runDevices()) {
        if (device.id == id)
            return device;
    }
    return std::nullopt;
}

RunDevice requireRunDevice(const QString &id)
{
    if (std::optional<RunDevice> device = findRunDevice(id))
        return *device;
    QStringList known;
    for (const RunDevice &each : runDevices())
        known << each.id;
    throw Failure::input(QStringLiteral("Unknown device: ") + id +
                         QStringLiteral(" (this computer has ") + known.join(QStringLiteral(", ")) +
                         u')');
}
