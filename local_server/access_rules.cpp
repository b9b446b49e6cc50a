/*
 * Decides what one caller may do with one table. The scope method narrows the rows with an SQL
 * condition, checkPrivilege tests the table and the column names, and checkInsert and checkUpdate
 * test the values of a row. A refusal leaves as an exception, so a check that returns has passed.
 * The service role returns early from each of them. The class keeps only a reference to the
 * options, which must outlive it.
 */
#include "access_rules.h"

#include "time_text.h"

#include <algorithm>

namespace {

using Operation = AccessRules::Operation;

// PostgreSQL's insufficient privilege; the REST interface answers 401 to the anonymous role and
// 403 to a signed-in one.
[[noreturn]] void insufficientPrivilege(const Caller &caller, const std::string &message)
{
    refuseRest(caller.role == Role::Anon ? 401 : 403, "42501", message);
}

[[noreturn]] void rowPolicyViolation(const Caller &caller, const TableSpec &table)
{
    insufficientPrivilege(caller, "new row violates row-level security policy for table \"" +
                                      table.name + "\"");
}

bool contains(const std::vector<std::string> &allowed, const std::string &name)
{
    return std::find(allowed.begin(), allowed.end(), name) != allowed.end();
}

// Columns a role may write, per table; absent: no privilege at all.
std::optional<std::vector<std::string>> writableColumns(const TableSpec &table, Role role,
                                                        Operation operation)
{
    if (operation == Operation::Delete)
        return std::nullopt;
    if (table.name == "profiles") {
        // Applies to the anonymous role too, because a sign-up that awaits confirmation writes its
        // profile without a session.
        if (operation == Operation::Insert)
            return std::vector<std::string>{"id",       "full_name", "plan",    "credits",
                                            "projects", "user_id",   "country", "phone_number"};
        // An update leaves out id, plan and user_id, so a user cannot change the plan or hand the
        // row to someone else.
        if (role == Role::Authenticated)
            return std::vector<std::string>{"full_name", "credits", "projects", "country",
                                            "phone_number"};
        return std::nullopt;
    }
    if (table.name == "analytics" && role == Role::Authenticated) {
        if (operation == Operation::Insert)
            return std::vector<std::string>{"name", "value"};
        // Without "name" here an existing counter cannot be renamed.
        return std::vector<std::string>{"value"};
    }
    return std::nullopt;
}

// Gives nothing for a missing member, null, text or a fraction; even 20.0 is not an integer here.
std::optional<std::int64_t> integerOf(const Json &row, const char *name)
{
    const auto it = row.find(name);
    if (it == row.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<std::int64_t>();
}

std::string textOf(const Json &row, const char *name)
{
    const auto it = row.find(name);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

AccessRules::Scope AccessRules::scope(const TableSpec &table, const Caller &caller,
                                      Operation operation) const
{
    if (caller.role == Role::ServiceRole)
        return {};
    if (table.name == "profiles") {
        // The condition is false as well as flagged, so a query built from the SQL alone also
        // finds no row.
        if (caller.role != Role::Authenticated || caller.userId.empty())
            return Scope{true, "0", {}};
        // Each ? in the condition needs its value in params, in the same order.
        return Scope{false, "\"id\" = ?", {caller.userId}};
    }
    // Only reading is narrowed here; writes to this table are refused by checkPrivilege, which
    // finds no writable columns for it.
    if (table.name == "Important" && operation == Operation::Select &&
        (caller.role != Role::Authenticated || caller.userId.empty()))
        return Scope{true, "0", {}};
    return {};
}

void AccessRules::checkPrivilege(const TableSpec &table, const Caller &caller, Operation operation,
                                 const std::vector<std::string> &columns) const
{
    // Reading passes without a column check; scope is what limits it.
    if (caller.role == Role::ServiceRole || operation == Operation::Select)
        return;
    const auto allowed = writableColumns(table, caller.role, operation);
    if (!allowed)
        insufficientPrivilege(caller, "permission denied for table " + table.name);
    // One forbidden column refuses the whole write; an empty list passes once the role has any
    // privilege on the table.
    for (const std::string &column : columns) {
        if (!contains(*allowed, column))
            insufficientPrivilege(caller, "permission denied for table " + table.name);
    }
}

void AccessRules::checkInsert(Store &store, const TableSpec &table, const Caller &caller,
                              const Json &row) const
{
    if (caller.role == Role::ServiceRole)
        return;
    if (table.name == "profiles") {
        const std::string id = textOf(row, "id");
        // An empty optional is unequal to every number, so a missing or non-integer value is
        // refused like a wrong one.
        if (integerOf(row, "credits") != 20 || textOf(row, "plan") != "Free" ||
            integerOf(row, "projects") != m_options.defaultProjects)
            rowPolicyViolation(caller, table);
        if (caller.role == Role::Authenticated) {
            if (id != caller.userId)
                rowPolicyViolation(caller, table);
            return;
        }
        // Without a session (the sign-up asked for e-mail confirmation): only a brand-new user
        // that has no profile yet.
        const auto users = store.query("SELECT created_at FROM auth_users WHERE id = ?", {id});
        // The empty test comes first because users[0] needs a row. With a window of 600, a user
        // created at 1000 is accepted up to and including 1600.
        const bool recent = !users.empty() && nowSeconds() - std::get<std::int64_t>(users[0][0]) <=
                                                  m_options.signupProfileWindow;
        const bool hasProfile = !store.query("SELECT 1 FROM profiles WHERE id = ?", {id}).empty();
        if (!recent || hasProfile)
            rowPolicyViolation(caller, table);
        return;
    }
    if (table.name == "analytics") {
        // A new counter may start only at 0 or 1.
        const auto value = integerOf(row, "value");
        if (textOf(row, "name") != "projects" || !value || *value < 0 || *value > 1)
            rowPolicyViolation(caller, table);
        return;
    }
    rowPolicyViolation(caller, table);
}

void AccessRules::checkUpdate(const TableSpec &table, const Caller &caller, const Json &before,
                              const Json &after) const
{
    if (caller.role == Role::ServiceRole)
        return;
    if (table.name == "profiles") {
        for (const char *column : {"credits", "projects"}) {
            // Unchanged values pass before the integer test, so a row that holds null here can
            // still have its other columns updated.
            if (before[column] == after[column])
                continue;
            const auto old = integerOf(before, column);
            const auto now = integerOf(after, column);
            // 10 to 7 passes, 7 to 8 is refused, and so is a change to or from something that is
            // not an integer.
            if (!old || !now || *now > *old)
                insufficientPrivilege(caller, std::string(column) + " can only be lowered");
        }
        return;
    }
    if (table.name == "analytics") {
        if (before["value"] == after["value"])
            return;
        // A counter without an integer value counts as 0. From 4 only 5 gets through: 3 and 6 are
        // refused, and 4 has already returned above.
        const std::int64_t old = integerOf(before, "value").value_or(0);
        const auto now = integerOf(after, "value");
        if (!now || *now < old || *now > old + 1)
            insufficientPrivilege(caller, "analytics counters only go up, by one at a time");
        return;
    }
    insufficientPrivilege(caller, "permission denied for table " + table.name);
}
