/*
 * Turns a profiles row into optional fields and derives the display name and avatar letter from
 * them. A missing or mistyped number leaves its field absent instead of failing the whole profile.
 */
#include "user_profile.h"

namespace {

std::optional<qint64> integerColumn(const Row &row, const char *name)
{
    if (!row.is_object())
        return std::nullopt;
    auto it = row.find(name);
    if (it == row.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

} // namespace

UserProfile UserProfile::fromRow(const Row &row)
{
    UserProfile profile;
    profile.fullName = stringMember(row, "full_name");
    profile.projects = integerColumn(row, "projects");
    profile.credits = integerColumn(row, "credits");
    return profile;
}

QString UserProfile::menuName() const
{
    // Only an absent name falls back; an empty one is returned as it is.
    return fullName.value_or(QStringLiteral("User"));
}

QString UserProfile::avatarLetter() const
{
    if (!fullName || fullName->isEmpty())
        return QStringLiteral("U");
    // A letter outside the BMP is two UTF-16 units; keep them together.
    const qsizetype length = fullName->at(0).isHighSurrogate() && fullName->size() > 1 ? 2 : 1;
    // Upper-casing can lengthen the text: "ß" becomes "SS".
    return fullName->left(length).toUpper();
}
