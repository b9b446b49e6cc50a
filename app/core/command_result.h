#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// The outcome of one child process. Output is kept as the bytes the child wrote (a build can
// write hundreds of megabytes) and decoded with the system's encoding when it is shown.
struct CommandResult
{
    QString command; // the line as written in the script (secret arguments masked)
    std::int64_t exitCode = 0;
    QByteArray stdoutBytes;
    QByteArray stderrBytes;

    QString stdoutText() const { return QString::fromLocal8Bit(stdoutBytes); }
    QString stderrText() const { return QString::fromLocal8Bit(stderrBytes); }

    bool operator==(const CommandResult &) const = default;
};
