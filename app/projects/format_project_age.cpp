#include "projects/format_project_age.h"

QString formatProjectAge(const QDateTime &time, const QDateTime &now)
{
    // A modification time ahead of the clock (another machine's, a skewed clock) reads as just now.
    const qint64 seconds = std::max<qint64>(0, time.secsTo(now));
    const qint64 minutes = seconds / 60;
    const qint64 hours = minutes / 60;
    const qint64 days = hours / 24;
    if (days < 1)
        return hours >= 1 ? QStringLiteral("%1h ago").arg(hours)
                          : QStringLiteral("%1m ago").arg(minutes);
    if (days < 7)
        return QStringLiteral("%1d ago").arg(days);
    const QDate date = time.toLocalTime().date();
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}
