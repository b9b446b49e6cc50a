#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The account's allowances (AI credits, projects left this month) and the two global counters
// ("projects", "appBuild"). No state: every call reads the backend again. Except
// decrementProjects, nothing here raises: failures become a console line and a neutral value.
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
    // Lowers the allowance from the value the caller holds (none counts as 0); the new value, or
    // none when nothing changed (signed out, nothing left, or the stored value moved on). Raises
    // the backend's failure.
    QCoro::Task<std::optional<qint64>> decrementProjects(std::optional<qint64> heldProjects);
    // Counts one more "projects" (created when missing) or "appBuild" (must exist).
    QCoro::Task<> incrementAnalytics(QString name);

private:
    BackendClient *client() const;
    QCoro::Task<qint64> readCredits(QString userId);
    BackendClient *m_client;
};
