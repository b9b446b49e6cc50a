#include "projects/flutter_sdk.h"

#include "core/console.h"
#include "core/errors.h"
#include "toolchain/command_runner.h"

QCoro::Task<bool> FlutterSdk::isInstalled()
{
    try {
        const QList<CommandResult> results =
            co_await CommandRunner::run(QStringLiteral("flutter --version"));
        co_return !results.isEmpty() && results.first().exitCode == 0;
    } catch (const CommandFailure &) {
        co_return false;
    } catch (const std::exception &error) {
        // Anything else leaves the SDK unconfirmed: the user is told to install it rather than
        // left waiting.
        consoleLine(QStringLiteral("Flutter check failed: ") + errorString(error));
        co_return false;
    }
}
