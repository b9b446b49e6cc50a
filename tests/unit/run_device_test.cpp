// The devices "Select Platform" and `quelvo run` offer are those Flutter has on the host.
#include "toolchain/run_device.h"

#include "core/errors.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Keeps the list order, so comparing ids also checks the order in which devices are offered.
QStringList ids(const QList<RunDevice> &devices)
{
    QStringList result;
    for (const RunDevice &device : devices)
        result << device.id;
    return result;
}

} // namespace

TEST(RunDevices, EdgeOnlyOnWindows)
{
    struct Case
    {
        HostSystem host;
        QStringList ids;
        QString firstLabel;
    };
    // The host's own desktop device comes first and chrome last; edge appears between them on
    // Windows alone.
    const Case cases[] = {
        {HostSystem::Linux, {"linux", "chrome"}, "Run on Linux"},
        {HostSystem::MacOS, {"macos", "chrome"}, "Run on macOS"},
        {HostSystem::Windows, {"windows", "edge", "chrome"}, "Run on Windows"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ids.first().toStdString());
        const QList<RunDevice> devices = runDevicesOn(c.host);
        EXPECT_EQ(ids(devices), c.ids);
        EXPECT_EQ(devices.first().operationLabel, c.firstLabel);
        for (const RunDevice &device : devices)
            EXPECT_EQ(device.command, QStringLiteral("flutter run -d ") + device.id);
    }
    // Ties the call without a host to the system the test runs on, whichever that is.
    EXPECT_EQ(ids(runDevices()), ids(runDevicesOn(currentHostSystem())));
}

TEST(RunDevices, AnUnknownDeviceNamesThisHostsDevices)
{
    const QString known = ids(runDevices()).join(QStringLiteral(", "));
    // "Chrome" differs from a known id just in its capital letter, so ids must match exactly.
    for (const QString &id : {QStringLiteral("ios"), QStringLiteral("Chrome")}) {
        SCOPED_TRACE(id.toStdString());
        try {
            requireRunDevice(id);
            // Reached only if nothing was thrown.
            ADD_FAILURE() << "accepted";
        } catch (const Failure &failure) {
            // On Linux the message for ios reads "Unknown device: ios (this computer has linux,
            // chrome)".
            EXPECT_EQ(failure.message(), QStringLiteral("Unknown device: ") + id +
                                             QStringLiteral(" (this computer has ") + known + u')');
            EXPECT_EQ(failure.kind(), FailureKind::Input);
        }
    }
#if !defined(Q_OS_WIN)
    // Compiled out on Windows, where edge is a known device.
    EXPECT_FALSE(findRunDevice(QStringLiteral("edge")));
#endif
}
