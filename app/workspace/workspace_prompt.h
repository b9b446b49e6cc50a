#pragma once

#include "backend/usage_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// The workspace's AI panel without widgets: the prompt as typed, the credits left, and whether
// the project already holds the Supabase helper file.
class WorkspacePrompt : public QObject
{
    Q_OBJECT
public:
    explicit WorkspacePrompt(UsageService usage, QObject *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    // After a successful update: the prompt is used up.
    void clear();
    qint64 credits() const { return m_credits; }
    bool backendFilePresent() const { return m_backendFilePresent; }

    QCoro::Task<> refreshCredits();
    void checkBackendFile(const QString &projectFolder);

Q_SIGNALS:
    void textReplaced(const QString &text);
    void creditsChanged(qint64 credits);
    void backendFilePresentChanged(bool present);

private:
    UsageService m_usage;
    QString m_text;
    qint64 m_credits = 0;
    bool m_backendFilePresent = false;
};
