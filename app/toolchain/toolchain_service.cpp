/*
 * Runs the project's flutter commands and turns their outcome into text. runApp and build take the
 * same path: copy the folder, find the row for the device or target, await its command, then
 * return formatResults with a closing line. A CommandFailure goes through failureError instead,
 * which sorts it into the environment's fault or a plain failure. After the await both use only
 * locals, their by-value parameters and static functions.
 */
#include "toolchain_service.h"

#include "build_target.h"
#include "command_runner.h"
#include "core/text.h"
#include "machine_failure.h"
#include "run_device.h"

#include <QDir>
#include <QStringList>

#include <algorithm>
#include <optional>

QString ToolchainService::formatResults(const QList<CommandResult> &results)
{
    QString text;
    for (const CommandResult &result : results) {
        text += QStringLiteral("Command: ") + result.command + u'\n';
        if (!result.stdoutBytes.isEmpty())
            text += QStringLiteral("Stdout:\n") + result.stdoutText() + u'\n';
        if (!result.stderrBytes.isEmpty())
            text += QStringLiteral("Stderr:\n") + result.stderrText() + u'\n';
    }
    // Drops the last line break; callers append a closing line that brings its own.
    return trim(text);
}

namespace {

// A standard error of one line or none tells little: the SDK prints compile errors and "no
// device" on standard output.
bool stderrTellsLittle(const QString &stderrText)
{
    // Trimmed first, so "error\n" has no line break left and counts as one line, while "a\nb" has
    // one and is taken as telling enough.
    return trim(stderrText).count(u'\n') == 0;
}

QString lastLines(const QString &text, qsizetype count)
{
    QStringList lines = trim(text).split(u'\n');
    // With 100 lines and a count of 60, mid(40) keeps the last 60; a shorter text stays whole.
    if (lines.size() > count)
        lines = lines.mid(lines.size() - count);
    return lines.join(u'\n');
}

} // namespace

Failure ToolchainService::failureError(const CommandFailure &failure, const QString &label)
{
    // No result means there is no exit code or output to show, only the message.
    if (!failure.result) {
        // The tool or the folder is missing: nothing of the app's code ran.
        QString text = label + QStringLiteral(": ") + failure.message;
        if (!failure.program.isEmpty())
            text += QStringLiteral("\nInstall ") + failure.program +
                    QStringLiteral(" or put its folder on the PATH, then try again.");
        return Failure::environment(text);
    }
    const CommandResult &result = *failure.result;
    const QString stdoutText = result.stdoutText();
    const QString stderrText = result.stderrText();
    // Starts with a line break so that it can follow either the bare label and colon or a line of
    // advice.
    QString text = QStringLiteral("\nCommand: ") + result.command +
                   QStringLiteral("\nExit code: ") + QString::number(result.exitCode) +
                   QStringLiteral("\nStderr: ") + stderrText + u'\n';
    if (stderrTellsLittle(stderrText) && !trim(stdoutText).isEmpty())
        text += QStringLiteral("Output:\n") + lastLines(stdoutText, outputLinesShown) + u'\n';
    // Both streams are searched, since the SDK may name a machine problem on either. A hit changes
    // the kind of failure as well as the text; the command's details are kept in both cases.
    if (const std::optional<QString> advice = machineFailureAdvice(stdoutText, stderrText))
        return Failure::environment(label + QStringLiteral(": ") + *advice + text);
    return Failure(label + u':' + text);
}

// MSBuild does not escape these (flutter_tools windows/build_windows.dart refuses them).
std::optional<QString> ToolchainService::windowsPathProblem(const QString &folder)
{
    static const QString refused = QStringLiteral("'#!$^&*=|,;<>?");
    const bool badCharacter =
        std::any_of(refused.cbegin(), refused.cend(), [&](QChar c) { return folder.contains(c); });
    // Stays false on other hosts, where only the refused characters count.
    bool nonAscii = false;
#ifdef Q_OS_WIN
    // Tests UTF-16 units: "ü" is 0xfc, above 0x7f, so one such letter anywhere on the path is
    // enough.
    nonAscii =
        std::any_of(folder.cbegin(), folder.cend(), [](QChar c) { return c.unicode() > 0x7f; });
#endif
    if (!badCharacter && !nonAscii)
        return std::nullopt;
    // A path with both problems is reported for its refused character only.
    return QStringLiteral("Flutter cannot build a Windows app in ") +
           QDir::toNativeSeparators(folder) +
           (badCharacter ? QStringLiteral(": its path holds one of ") + refused
                         : QStringLiteral(": its path holds letters outside ASCII")) +
           QStringLiteral(". Move the project, or rename the folders on its path, and try "
                          "again.");
}

QCoro::Task<QString> ToolchainService::runApp(QString device) const
{
    const ProjectFolder project = m_folder;
    const RunDevice row = requireRunDevice(device);
    // Checked before the command starts, so the user reads the reason at once instead of after a
    // failed build. The other devices do not go through this check.
    if (row.id == QLatin1String("windows")) {
        if (const std::optional<QString> problem = windowsPathProblem(project.path()))
            throw Failure::environment(row.failureLabel + QStringLiteral(": ") + *problem);
    }
    QList<CommandResult> results;
    try {
        // Returns only when the launched app has been closed.
        results = co_await CommandRunner::run(row.command, project);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, row.failureLabel);
    }
    co_return formatResults(results) + row.successLine;
}

QCoro::Task<QString> ToolchainService::build(QString target) const
{
    const ProjectFolder project = m_folder;
    const QString folder = project.path();
    // An unknown target raises before any command is run, and the message repeats it as it was
    // typed.
    const auto row = findBuildTarget(target);
    if (!row)
        throw Failure::input(QStringLiteral("Invalid build target: ") + target);
    QList<CommandResult> results;
    try {
        results = co_await CommandRunner::run(row->command, project);
    } catch (const CommandFailure &failure) {
        throw failureError(failure, QStringLiteral("Build failed"));
    }
    // The SDK's own output names the artefact too; this line is where it lands, not a check.
    co_return formatResults(results) + QStringLiteral("\nApp built successfully for ") + target +
        QStringLiteral(" at ") + QDir::toNativeSeparators(folder + u'/' + row->artefactPath);
}
