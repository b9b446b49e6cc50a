#pragma once

#include "rest_tables.h"

#include <optional>
#include <string>
#include <vector>

namespace httplib {
struct Request;
}

// One horizontal filter: `column=op.value`, or `column=not.op.value`.
struct RestFilter
{
    const ColumnSpec *column = nullptr;
    std::string op; // eq, neq, gt, gte, lt, lte, is, in
    bool negated = false;
    std::vector<SqlValue> values; // one, or the members of `in`; none for `is.null`
};

// What a REST request asks for, parsed and checked against the table's columns.
struct RestRequest
{
    const TableSpec *table = nullptr;
    std::vector<const ColumnSpec *> columns; // the select list (all columns for "*")
    std::vector<RestFilter> filters;
    bool singleObject = false;         // Accept: application/vnd.pgrst.object+json
    bool returnRepresentation = false; // Prefer: return=representation
    std::vector<std::pair<const ColumnSpec *, bool>> order; // column, descending
    std::optional<std::int64_t> limit;
    std::int64_t offset = 0;

    // WHERE text for the filters ("1" when there are none), appending their parameters.
    std::string whereSql(std::vector<SqlValue> &params) const;
    // ORDER BY text: the requested order, then the stored order.
    std::string orderSql() const;
};

// Throws RestRefusal with PostgREST's error for an unknown table (PGRST205), schema (PGRST106),
// column (42703), filter (PGRST100), media type (PGRST107) or value (22P02).
RestRequest parseRestRequest(const httplib::Request &request, const RestTables &tables,
                             const std::string &tableName, bool writes);
