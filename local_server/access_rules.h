#pragma once

#include "request_caller.h"
#include "rest_tables.h"
#include "server_options.h"

#include <optional>
#include <string>
#include <vector>

// Who may read and change what, the same rules as the row-level security policies, grants and
// trigger of the Supabase migration:
// - profiles: a user sees and updates only the own row and may only lower credits and projects;
//   the sign-up insert is accepted for the own id, or without a session for a user created in
//   the last minutes that has no profile yet, and only with credits 20, plan "Free" and the
//   default projects allowance;
// - template: read-only; Important: read-only, signed-in users only;
// - analytics: readable; signed-in users may add the "projects" counter and raise a counter by
//   at most one per write, never lower it;
// - the service role passes every rule.
class AccessRules
{
public:
    enum class Operation { Select, Insert, Update, Delete };

    // Rows the caller may see (Select) or change (Update, Delete), as an SQL condition with
    // parameters; `none` when no row at all.
    struct Scope
    {
        bool none = false;
        std::string sql = "1";
        std::vector<SqlValue> params;
    };

    explicit AccessRules(const ServerOptions &options) : m_options(options) {}

    Scope scope(const TableSpec &table, const Caller &caller, Operation operation) const;
    // Table and column privileges: throws RestRefusal 42501 "permission denied for table ...".
    void checkPrivilege(const TableSpec &table, const Caller &caller, Operation operation,
                        const std::vector<std::string> &columns) const;
    // The new row of an insert (with defaults applied); needs the store's lock.
    void checkInsert(Store &store, const TableSpec &table, const Caller &caller,
                     const Json &row) const;
    // One row of an update, before and after.
    void checkUpdate(const TableSpec &table, const Caller &caller, const Json &before,
                     const Json &after) const;

private:
    const ServerOptions &m_options;
};
