/*
 * Awaits an operation on behalf of a caller that does not wait, and turns a standard exception
 * into a console line. The overloads for tasks with a result drop the value through discardValue()
 * and join the same path.
 */
#include "screens/widgets/detached_task.h"

#include "core/console.h"
#include "core/errors.h"

QCoro::Task<> runDetached(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Workspace operation failed: ") + errorString(error));
    }
}

namespace {

// Exceptions pass through here untouched, to be caught in runDetached().
template <typename T> QCoro::Task<> discardValue(QCoro::Task<T> operation)
{
    co_await std::move(operation);
}

} // namespace

QCoro::Task<> runDetached(QCoro::Task<OperationOutcome> operation)
{
    return runDetached(discardValue(std::move(operation)));
}

QCoro::Task<> runDetached(QCoro::Task<bool> operation)
{
    return runDetached(discardValue(std::move(operation)));
}
