#include "cli_workspace.h"

#include "cli.h"
#include "interrupt.h"

#include "ai/ai_code_service.h"
#include "core/console.h"

#include <cstdio>

namespace {

void writeStandardError(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

CliWorkspace::CliWorkspace(const QString &projectName, bool autoSolve)
    : m_session(projectName), m_autoSolve(autoSolve)
{
    // Standard error carries the terminal text alone, so it reads as the window's terminal
    // does; the services' console and the children's live output go to standard output.
    setConsoleStream(ConsoleStream::StandardOutput);
    m_session.setAutoSolve(autoSolve);
    m_session.bind();
    QObject::connect(&m_session.terminal(), &TerminalLog::appended, &writeStandardError);
    Interrupt::setStopHandler([this] {
        if (!m_session.busy())
            return false;
        m_session.stop();
        return true;
    });
}

CliWorkspace::~CliWorkspace()
{
    Interrupt::setStopHandler({});
}

int CliWorkspace::finish(const OperationOutcome &outcome) const
{
    using Status = OperationOutcome::Status;
    switch (outcome.status) {
    case Status::Succeeded:
        printLine(outcome.text);
        return 0;
    case Status::Stopped:
        return Interrupt::exitCode;
    case Status::NoCredits:
        throw InsufficientCreditsFailure();
    case Status::NotRun:
    case Status::Failed:
        break;
    }
    // With automatic solving the terminal told the whole story; without it, nothing of the
    // failure was shown yet.
    if (!m_autoSolve && !outcome.text.isEmpty())
        writeStandardError(outcome.text + u'\n');
    return 1;
}
