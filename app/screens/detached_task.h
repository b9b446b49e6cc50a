#pragma once

#include "core/console.h"
#include "core/errors.h"

#include <QCoroTask>

#include <exception>

// Runs a session operation that nobody waits for. A failure that escapes the operation wrapper
// (the repair loop itself failed) has already cleared the busy state; it only leaves a line.
inline QCoro::Task<> runDetached(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Workspace operation failed: ") + errorString(error));
    }
}
