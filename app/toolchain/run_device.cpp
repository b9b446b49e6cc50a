#include "run_device.h"

#include "core/errors.h"

#include <QStringList>

namespace {

RunDevice device(const QString &id, const QString &name)
{
    return {id, QStringLiteral("flutter run -d ") + id, QStringLiteral("\nApp running on ") + name,
            QStringLiteral("Failed to run app on ") + name, QStringLiteral("Run on ") + name};
}

} // namespace

const QList<RunDevice> &runDevices()
{
    static const QList<RunDevice> devices
    {
#if defined(Q_OS_WIN)
        device(QStringLiteral("windows"), QStringLiteral("Windows")),
#elif defined(Q_OS_MACOS)
        device(QStringLiteral("macos"), QStringLiteral("macOS")),
#else
        device(QStringLiteral("linux"), QStringLiteral("Linux")),
#endif
            device(QStringLiteral("edge"), QStringLiteral("Edge")),
            device(QStringLiteral("chrome"), QStringLiteral("Chrome")),
    };
    return devices;
}

std::optional<RunDevice> findRunDevice(const QString &id)
{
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
    throw Failure::input(QStringLiteral("Unknown device: ") + id + QStringLiteral(" (expected ") +
                         known.join(QStringLiteral(", ")) + u')');
}
