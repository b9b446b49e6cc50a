#include "cli_workspace.h"

#include "cli.h"
#include "interrupt.h"

#include "ai/ai_code_service.h"
#include "core/console.h"

#include <cstdio>

CliWorkspace::CliWorkspace(const QString &projectName, bool autoSolve) : m_session(projectName)
{
    // Standard error carries the terminal text alone, so it reads as the window's terminal
    // does; the services' console and the children's live output go to standard output.
    setConsoleStream(ConsoleStream::StandardOutput);
    m_session.setAutoSolve(autoSolve);
    m_session.bind();
    QObject::connect(&m_session.terminal(), &TerminalLog::appended, [](const QString &piece) {
        const QByteArray bytes = piece.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    });
    QObject::connect(&m_session, &WorkspaceSession::operationSucceeded,
                     [](const QString &, const QString &result) { printLine(result); });
    QObject::connect(&m_session, &WorkspaceSession::noCreditsRequested,
                     [this] { m_noCredits = true; });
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

int CliWorkspace::exitCode() const
{
    if (m_noCredits)
        throw InsufficientCreditsFailure();
    if (m_session.statusMessage() == u"Stopped")
        return Interrupt::exitCode;
    return m_session.statusMessage() == u"Success" ? 0 : 1;
}
