#pragma once

#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class StoreError : public std::runtime_error
{
public:
    StoreError(const std::string &message, int code) : std::runtime_error(message), code(code) {}
    int code; // SQLite's extended result code
};

// The server's SQLite database: the tables of the REST interface and the authentication
// service's own tables. One connection; every use holds lock(), so a read and the write that
// depends on it can never interleave with another request's.
class Store
{
public:
    explicit Store(const std::string &path);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    [[nodiscard]] std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }

    // All of these expect lock() to be held.
    void exec(const std::string &sql);
    std::vector<SqlRow> query(const std::string &sql, const std::vector<SqlValue> &params = {});
    // Runs a statement; returns the number of changed rows.
    int execute(const std::string &sql, const std::vector<SqlValue> &params = {});

    // BEGIN IMMEDIATE ... COMMIT, rolled back when not committed.
    class Transaction
    {
    public:
        explicit Transaction(Store &store);
        ~Transaction();
        void commit();

    private:
        Store &m_store;
        bool m_done = false;
    };

private:
    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};

// Quotes an identifier for SQL. Only names from the server's own table definitions reach it.
std::string quoteIdentifier(const std::string &name);
