#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The account's allowances (AI credits, projects left this month) and the two global counters
// ("projects", "appBuild"). No state: every call reads the backend again. Except projectsLeft
// and decrementProjects, nothing here raises: failures become a console line and a neutral
// value. Signed out, every call returns its neutral value without a request.
class UsageService
{
public:
    // Works on the run's client unless given another.
    explicit UsageService(BackendClient *client = nullptr);

    // 0 when nobody is signed in, the column is null, or anything fails.
    QCoro::Task<qint64> creditsLeft();
    QCoro::Task<bool> hasCredits();
    // True when one credit was taken. The write only lands while the balance is still the one
    // read, so two overlapping deductions cannot both spend the same credit.
    QCoro::Task<bool> deductCredit();
    // Projects left this month as stored now; 0 without a profile row or with a null column.
    // Raises the backend's failure.
    QCoro::Task<qint64> projectsLeft();
    // Lowers the allowance by one, writing only while the stored value is the one expected: first
    // the value the caller holds (none counts as 0, and then nothing is sent), then, when another
    // client changed it meanwhile, the value read again, up to projectWriteAttempts writes. The
    // new value, or none when nothing changed (signed out, nothing left). Raises the backend's
    // failure, and a Failure when every write missed.
    QCoro::Task<std::optional<qint64>> decrementProjects(std::optional<qint64> heldProjects);
    static constexpr int projectWriteAttempts = 5;
    // Counts one more "projects" (created when missing) or "appBuild" (must exist).
    QCoro::Task<> incrementAnalytics(QString name);

private:
    BackendClient *client() const;
    BackendClient *m_client;
};
