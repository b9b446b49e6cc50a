/*
 * Keeps the AI panel's state and signals its changes: credits are announced after each read that
 * succeeds, the backend file only when its presence flips.
 */
#include "workspace_prompt.h"

#include <QFileInfo>
#include <QPointer>

WorkspacePrompt::WorkspacePrompt(UsageService usage, QObject *parent)
    : QObject(parent), m_usage(std::move(usage))
{
}

void WorkspacePrompt::clear()
{
    m_text.clear();
    Q_EMIT textReplaced(m_text);
}

QCoro::Task<> WorkspacePrompt::refreshCredits()
{
    // The guard and the copied service live in the coroutine frame, so resuming touches no member
    // of a panel destroyed meanwhile.
    QPointer<WorkspacePrompt> self(this);
    UsageService usage = m_usage;
    const qint64 credits = co_await usage.creditsLeft();
    if (!self)
        co_return;
    m_credits = credits;
    Q_EMIT creditsChanged(m_credits);
}

void WorkspacePrompt::checkBackendFile(const QString &projectFolder)
{
    const bool present =
        QFileInfo(projectFolder + QStringLiteral("/lib/_SupabaseHelper.dart")).isFile();
    if (present == m_backendFilePresent)
        return;
    m_backendFilePresent = present;
    Q_EMIT backendFilePresentChanged(present);
}
