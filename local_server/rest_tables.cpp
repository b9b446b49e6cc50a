/*
 * Describes four tables as data and applies PostgreSQL-style column rules to them. The constructor
 * fills the table list, and lookups hand out pointers into it. Single values pass through toStored
 * or filterValue on their way to the database and through toJson on the way back. Whole rows are
 * the business of defaultValue, which supplies what an insert omits, and checkConstraints, which
 * inspects the finished row. Input that breaks a rule leaves through refuseRest as an exception,
 * so there is no error result to test.
 */
#include "rest_tables.h"

#include "time_text.h"

#include <charconv>
#include <limits>

// The thrown RestRefusal does not derive from std::exception, so a handler for that type does not
// catch it; it needs one of its own.
void refuseRest(int status, std::string code, std::string message,
                std::optional<std::string> details, std::optional<std::string> hint)
{
    throw RestRefusal{RestError{status, std::move(code), std::move(message), std::move(details),
                                std::move(hint)}};
}

const ColumnSpec *TableSpec::column(const std::string &name) const
{
    for (const ColumnSpec &entry : columns) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

RestTables::RestTables(int defaultProjects) : m_defaultProjects(defaultProjects)
{
    using T = ColumnType;
    m_tables = {
        TableSpec{"profiles",
                  {{"id", T::Text, true},
                   {"full_name", T::Text},
                   {"plan", T::Text},
                   {"credits", T::Integer, false, 0},
                   {"projects", T::Integer, false, 0},
                   {"user_id", T::Text},
                   {"country", T::Text},
                   {"phone_number", T::Text},
                   {"created_at", T::Timestamp}},
                  "id"},
        TableSpec{"template",
                  {{"id", T::Integer, true},
                   {"name", T::Text},
                   {"code", T::Text, true},
                   {"features", T::Text},
                   {"thumbnail", T::Text},
                   {"created_at", T::Timestamp}},
                  "id",
                  true},
        TableSpec{"Important", {{"name", T::Text, true}, {"value", T::Text}}, "name"},
        TableSpec{"analytics", {{"name", T::Text, true}, {"value", T::Integer}}, "name"},
    };
}

// The match is exact, case included: "important" does not find "Important". The pointer leads into
// m_tables and lives no longer than this object.
const TableSpec *RestTables::find(const std::string &name) const
{
    for (const TableSpec &table : m_tables) {
        if (table.name == name)
            return &table;
    }
    return nullptr;
}

Json RestTables::defaultValue(const TableSpec &table, const ColumnSpec &column) const
{
    if (column.type == ColumnType::Timestamp && column.name == "created_at")
        return isoTimeOffset(nowSeconds());
    if (table.name == "profiles") {
        if (column.name == "credits")
            return 20;
        if (column.name == "plan")
            return "Free";
        if (column.name == "projects")
            return m_defaultProjects;
    }
    if (table.name == "analytics" && column.name == "value")
        return 0;
    return nullptr;
}

namespace {

[[noreturn]] void invalidInteger(const std::string &text)
{
    refuseRest(400, "22P02", "invalid input syntax for type integer: \"" + text + "\"");
}

std::int64_t parseInteger(const std::string &original)
{
    // A view is trimmed so that the error messages can still quote the client's text in full.
    // std::from_chars accepts neither leading blanks nor a plus sign, hence the trimming: " +42 "
    // is read as 42.
    std::string_view text = original;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Leftover characters mean a syntax error (22P02), as in "12x" or a lone "-". Empty text has
    // to be tested apart, because there the start and the end coincide.
    if (text.empty() || end != text.data() + text.size()) {
        if (ec == std::errc::result_out_of_range)
            refuseRest(400, "22003", "value \"" + original + "\" is out of range for type integer");
        invalidInteger(original);
    }
    // Parsing in 64 bits first catches both kinds of overflow: 3000000000 parses but exceeds the
    // 32-bit maximum of 2147483647, while a 30-digit number already fails in from_chars.
    if (ec == std::errc::result_out_of_range || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        refuseRest(400, "22003", "value \"" + original + "\" is out of range for type integer");
    return value;
}

} // namespace

SqlValue RestTables::toStored(const TableSpec &, const ColumnSpec &column, const Json &value)
{
    if (value.is_null())
        return nullptr;
    if (column.type == ColumnType::Integer) {
        if (value.is_number_integer())
            return parseInteger(value.dump());
        if (value.is_string())
            return parseInteger(value.get<std::string>());
        invalidInteger(value.is_string() ? value.get<std::string>() : value.dump());
    }
    if (value.is_string())
        return value.get<std::string>();
    // Other JSON in a text or timestamp column is kept as its JSON text, so true becomes "true".
    return value.dump();
}

SqlValue RestTables::filterValue(const ColumnSpec &column, const std::string &text)
{
    if (column.type == ColumnType::Integer)
        return parseInteger(text);
    return text;
}

Json RestTables::toJson(const ColumnSpec &column, const SqlValue &value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return nullptr;
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        // An integer found in a column not declared Integer goes out as text, 7 as "7", to match
        // the declared type.
        if (column.type == ColumnType::Integer)
            return *integer;
        return std::to_string(*integer);
    }
    if (const auto *real = std::get_if<double>(&value))
        return *real;
    return std::get<std::string>(value);
}

void RestTables::checkConstraints(const TableSpec &table, const Json &row)
{
    for (const ColumnSpec &column : table.columns) {
        const auto it = row.find(column.name);
        // A missing column counts as null, so a partial row is refused for each NOT NULL column it
        // lacks, except a generated key.
        const bool isNull = it == row.end() || it->is_null();
        if (column.notNull && isNull && !(table.generatedKey && column.name == table.primaryKey))
            refuseRest(400, "23502",
                       "null value in column \"" + column.name + "\" of relation \"" + table.name +
                           "\" violates not-null constraint");
        // Null passes this check, as in SQL. With a minimum of 0, credits of 0 are accepted and -1
        // is refused under the name profiles_credits_check.
        if (column.minimum && !isNull && it->is_number_integer() &&
            it->get<std::int64_t>() < *column.minimum)
            refuseRest(400, "23514",
                       "new row for relation \"" + table.name + "\" violates check constraint \"" +
                           table.name + "_" + column.name + "_check\"");
    }
}
