#pragma once

#include "workspace/operation_outcome.h"

#include <QCoroTask>

// Runs a session operation that nobody waits for. A failure that escapes the operation wrapper
// (the repair loop itself failed) has already cleared the busy state; it only leaves a line.
QCoro::Task<> runDetached(QCoro::Task<> operation);
// The outcome has been shown by the session already.
QCoro::Task<> runDetached(QCoro::Task<OperationOutcome> operation);
QCoro::Task<> runDetached(QCoro::Task<bool> operation);
