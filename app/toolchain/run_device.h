#pragma once

#include <QList>
#include <QString>

#include <optional>

// A device the app can be run on: the desktop of this host, Edge or Chrome.
struct RunDevice
{
    QString id;             // "linux", "macos" or "windows"; "edge"; "chrome"
    QString name;           // "Linux", "macOS" or "Windows"; "Edge"; "Chrome"
    QString command;        // "flutter run -d " + id
    QString successLine;    // "\nApp running on " + name
    QString failureLabel;   // "Failed to run app on " + name
    QString operationLabel; // "Run on " + name
};

// The operating systems Flutter has desktop devices for.
enum class HostSystem { Linux, MacOS, Windows };

HostSystem currentHostSystem();
// The devices Flutter offers on a host: its desktop first, then Edge (Windows only) and Chrome.
QList<RunDevice> runDevicesOn(HostSystem host);
// Those of this host.
const QList<RunDevice> &runDevices();
std::optional<RunDevice> findRunDevice(const QString &id);
// The device of an id; raises "Unknown device: ..." naming this host's devices.
RunDevice requireRunDevice(const QString &id);
