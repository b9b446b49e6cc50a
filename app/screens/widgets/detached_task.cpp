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
