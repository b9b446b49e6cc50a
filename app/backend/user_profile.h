#pragma once

#include "backend/backend_client.h"

#include <QString>

#include <optional>

// The signed-in user's `profiles` row as the screens hold it. Every field may be absent: not read
// yet, the read failed, the column was not asked for, or it is null.
struct UserProfile
{
    std::optional<QString> fullName; // full_name
    std::optional<qint64> projects;  // projects left this month
    std::optional<qint64> credits;   // AI credits left

    // Columns of another type than expected count as absent.
    static UserProfile fromRow(const Row &row);

    QString menuName() const;     // the full name, "User" when absent
    QString avatarLetter() const; // its first character in upper case, "U" when absent or empty
    qint64 projectsLeft() const { return projects.value_or(0); }
    qint64 creditsLeft() const { return credits.value_or(0); }
};
