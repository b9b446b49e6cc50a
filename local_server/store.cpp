/*
 * Opens one SQLite connection, creates the schema and runs parameterised SQL on it. query and
 * execute both go through prepareAndBind, which returns a statement that finalizes itself, so an
 * exception leaves none open; a failed prepare, bind or step becomes a StoreError. After the
 * constructor nothing here takes the mutex: callers hold lock() around their calls and for the
 * whole life of a Transaction, whose destructor also uses the connection.
 */
#include "store.h"

#include <sqlite3.h>

#include <memory>

namespace {

// Runs at each opening, hence IF NOT EXISTS throughout. A table that exists is left as it is, so a
// column added here does not reach an older database by itself.
const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS auth_users (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    confirmation_sent_at INTEGER,
    confirmed_at INTEGER,
    last_sign_in_at INTEGER,
    user_metadata TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS auth_sessions (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL REFERENCES auth_users(id),
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_refresh_tokens (
    token_hash TEXT PRIMARY KEY,
    session_id TEXT NOT NULL,
    revoked INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS auth_refresh_tokens_session ON auth_refresh_tokens(session_id);
CREATE TABLE IF NOT EXISTS auth_confirmations (
    token_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    redirect_to TEXT,
    code_challenge TEXT,
    code_challenge_method TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS auth_flow_states (
    auth_code_hash TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    code_challenge TEXT NOT NULL,
    code_challenge_method TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS profiles (
    id TEXT PRIMARY KEY REFERENCES auth_users(id),
    full_name TEXT,
    plan TEXT,
    credits INTEGER,
    projects INTEGER,
    user_id TEXT,
    country TEXT,
    phone_number TEXT,
    created_at TEXT
);
CREATE TABLE IF NOT EXISTS template (
    id INTEGER PRIMARY KEY,
    name TEXT,
    code TEXT,
    features TEXT,
    thumbnail TEXT,
    created_at TEXT
);
CREATE TABLE IF NOT EXISTS "Important" (
    name TEXT PRIMARY KEY,
    value TEXT
);
CREATE TABLE IF NOT EXISTS analytics (
    name TEXT PRIMARY KEY,
    value INTEGER
);
)SQL";

// sqlite3_close refuses to close a connection that still has unfinalized statements, so each one
// is tied to a scope.
struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

} // namespace

std::string quoteIdentifier(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        // A quote inside the name is doubled, as SQL requires: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

Store::Store(const std::string &path)
{
    const int rc = sqlite3_open_v2(
        path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
        nullptr);
    if (rc != SQLITE_OK) {
        // A failed open normally still yields a handle that carries the message; it is null when
        // SQLite could not allocate it.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // Closed by hand, because the destructor does not run when the constructor throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw StoreError("cannot open " + path + ": " + message, rc);
    }
    // Lets StoreError::code tell a unique violation from a foreign key one, for example, instead
    // of a general constraint error.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    auto guard = lock();
    // SQLite sets foreign_keys per connection and normally leaves it off; without it the
    // REFERENCES clauses are not enforced.
    exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    exec(kSchema);
}

Store::~Store()
{
    sqlite3_close(m_db);
}

void Store::exec(const std::string &sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        // Copied first, since sqlite3_free releases the text.
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError(message, rc);
    }
}

namespace {

Statement prepareAndBind(sqlite3 *db, const std::string &sql, const std::vector<SqlValue> &params)
{
    sqlite3_stmt *raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr);
    // Owned at once, so the throws below finalize it.
    Statement statement(raw);
    if (rc != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(db), rc);
    for (size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1, so params[0] goes to index 1.
        const int index = int(i + 1);
        const SqlValue &value = params[i];
        if (std::holds_alternative<std::nullptr_t>(value))
            rc = sqlite3_bind_null(raw, index);
        else if (const auto *integer = std::get_if<std::int64_t>(&value))
            rc = sqlite3_bind_int64(raw, index, *integer);
        else if (const auto *real = std::get_if<double>(&value))
            rc = sqlite3_bind_double(raw, index, *real);
        else {
            const auto &text = std::get<std::string>(value);
            // SQLITE_TRANSIENT makes SQLite take its own copy, so the statement does not depend on
            // `params` staying alive.
            rc = sqlite3_bind_text(raw, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw StoreError(sqlite3_errmsg(db), rc);
    }
    return statement;
}

} // namespace

std::vector<SqlRow> Store::query(const std::string &sql, const std::vector<SqlValue> &params)
{
    Statement statement = prepareAndBind(m_db, sql, params);
    std::vector<SqlRow> rows;
    const int columns = sqlite3_column_count(statement.get());
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw StoreError(sqlite3_errmsg(m_db), rc);
        SqlRow row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement.get(), c)) {
            case SQLITE_NULL:
                row.emplace_back(nullptr);
                break;
            case SQLITE_INTEGER:
                row.emplace_back(std::int64_t(sqlite3_column_int64(statement.get(), c)));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(statement.get(), c));
                break;
            default: {
                // The text is fetched before its byte count, because fetching may convert the
                // value and change its size. The count keeps zero bytes inside the text.
                const auto *text =
                    reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), c));
                row.emplace_back(
                    std::string(text, size_t(sqlite3_column_bytes(statement.get(), c))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

int Store::execute(const std::string &sql, const std::vector<SqlValue> &params)
{
    Statement statement = prepareAndBind(m_db, sql, params);
    const int rc = sqlite3_step(statement.get());
    // A row is success too: a statement such as INSERT ... RETURNING reports its first row here,
    // and the row is dropped.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw StoreError(sqlite3_errmsg(m_db), rc);
    // SQLite keeps this count from the latest INSERT, UPDATE or DELETE, so the result means
    // nothing after other kinds of statement.
    return sqlite3_changes(m_db);
}

Store::Transaction::Transaction(Store &store) : m_store(store)
{
    // Takes the write lock now instead of at the first write, so a read followed by a write cannot
    // fail halfway because another connection wrote in between.
    m_store.exec("BEGIN IMMEDIATE");
}

Store::Transaction::~Transaction()
{
    if (!m_done) {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // program.
        try {
            m_store.exec("ROLLBACK");
        } catch (const StoreError &) {
        }
    }
}

void Store::Transaction::commit()
{
    m_store.exec("COMMIT");
    // Set after COMMIT has succeeded; if that throws, the destructor still rolls back.
    m_done = true;
}
