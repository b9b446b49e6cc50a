#pragma once

#include <QDateTime>
#include <QString>

// "3h ago", "0m ago", "2d ago" within a week, else the local date as "5/3/2025" (day/month/year).
QString formatProjectAge(const QDateTime &time,
                         const QDateTime &now = QDateTime::currentDateTime());
