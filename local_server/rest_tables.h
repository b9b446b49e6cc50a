#pragma once

#include "api_errors.h"
#include "json_value.h"
#include "store.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class ColumnType { Text, Integer, Timestamp };

struct ColumnSpec
{
    ColumnSpec(std::string name, ColumnType type = ColumnType::Text, bool notNull = false,
               std::optional<std::int64_t> minimum = std::nullopt)
        : name(std::move(name)), type(type), notNull(notNull), minimum(minimum)
    {
    }

    std::string name;
    ColumnType type = ColumnType::Text;
    bool notNull = false;
    std::optional<std::int64_t> minimum; // CHECK (column >= minimum)
};

// A table of the REST interface as its clients see it (schema "public").
struct TableSpec
{
    TableSpec(std::string name, std::vector<ColumnSpec> columns, std::string primaryKey,
              bool generatedKey = false)
        : name(std::move(name)), columns(std::move(columns)), primaryKey(std::move(primaryKey)),
          generatedKey(generatedKey)
    {
    }

    std::string name;
    std::vector<ColumnSpec> columns;
    std::string primaryKey;
    bool generatedKey = false; // the key comes from the database (template.id)

    const ColumnSpec *column(const std::string &name) const;
};

// The four tables, their defaults and the conversions between JSON and stored values,
// with PostgreSQL's errors for values a column cannot take.
class RestTables
{
public:
    explicit RestTables(int defaultProjects);

    const TableSpec *find(const std::string &name) const;
    const std::vector<TableSpec> &all() const { return m_tables; }

    // The column default for an insert that leaves it out (null when there is none).
    Json defaultValue(const TableSpec &table, const ColumnSpec &column) const;

    // A JSON value as the column stores it; throws RestError (22P02, 22003) when it cannot.
    static SqlValue toStored(const TableSpec &table, const ColumnSpec &column, const Json &value);
    // A filter's text as the column compares it; same errors.
    static SqlValue filterValue(const ColumnSpec &column, const std::string &text);
    static Json toJson(const ColumnSpec &column, const SqlValue &value);

    // NOT NULL and CHECK constraints of a complete row; throws RestError (23502, 23514).
    static void checkConstraints(const TableSpec &table, const Json &row);

private:
    std::vector<TableSpec> m_tables;
    int m_defaultProjects;
};

// Thrown by the REST layer to answer with an error.
struct RestRefusal
{
    RestError error;
};
[[noreturn]] void refuseRest(int status, std::string code, std::string message,
                             std::optional<std::string> details = std::nullopt,
                             std::optional<std::string> hint = std::nullopt);
