#pragma once

#include <QObject>
#include <QProcess>

// Signals once the watched process is no longer running, after an exit or a failed start.
// Awaiting QProcess::stateChanged itself would bind its private-signal tag to a null reference
// inside QCoro, which the undefined-behaviour sanitizer stops on.
class ProcessEnd : public QObject
{
    Q_OBJECT

public:
    explicit ProcessEnd(QProcess &process)
    {
        connect(&process, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
            if (state == QProcess::NotRunning)
                Q_EMIT ended();
        });
    }

Q_SIGNALS:
    void ended();
};
