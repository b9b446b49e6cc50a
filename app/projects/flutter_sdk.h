#pragma once

#include <QCoroTask>

// Whether the Flutter SDK that every project operation needs is there.
class FlutterSdk
{
public:
    // True when "flutter --version" runs and ends with exit code 0. Any failure, a missing SDK
    // included, answers false; one that is not the command's own goes to the debug console.
    static QCoro::Task<bool> isInstalled();
};
