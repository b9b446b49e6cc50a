/*
 * Runs the app on one device: folder and id are settled first, then the device's command is
 * awaited and its results become the text returned.
 */
#include "toolchain_service.h"

#include "command_runner.h"
#include "run_device.h"

#include <QStringList>

QCoro::Task<QString> ToolchainService::runApp(QString device) const
{
    const QString folder = checkProject(m_projectFolder);
    const auto row = findRunDevice(device);
    if (!row) {
        QStringList known;
        for (const RunDevice &each : runDevices())
            known << each.id;
        throw Failure(QStringLiteral("Unknown device: ") + device + QStringLiteral(" (expected ") +
                      known.join(QStringLiteral(", ")) + u')');
    }
    QList<CommandResult> results;
    try {
        // Returns only when the launched app has been closed.
        results = co_await CommandRunner::run(row->command, folder);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, row->failureLabel);
    }
    // successLine starts with a line break, so it stands on its own line below the trimmed
    // results.
    co_return formatResults(results) + row->successLine;
}
