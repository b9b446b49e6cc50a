#pragma once

#include <QString>

#include <cstdint>

// The outcome of one child process.
struct CommandResult
{
    QString command;  // the line as written in the script (secret arguments masked)
    std::int64_t exitCode = 0;
    QString stdout_;
    QString stderr_;

    bool operator==(const CommandResult &) const = default;
};
