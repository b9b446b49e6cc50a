#pragma once

#include <QList>
#include <QString>

#include <optional>

// A device the app can be run on: the desktop of this host, Edge or Chrome.
struct RunDevice
{
    QString id;             // "linux", "macos" or "windows"; "edge"; "chrome"
    QString command;        // "flutter run -d " + id
    QString successLine;    // "\nApp running on " + name
    QString failureLabel;   // "Failed to run app on " + name
    QString operationLabel; // "Run on " + name
};

// The desktop row first, then Edge and Chrome.
const QList<RunDevice> &runDevices();
std::optional<RunDevice> findRunDevice(const QString &id);
// The device of an id; raises "Unknown device: ..." naming the known ones.
RunDevice requireRunDevice(const QString &id);
