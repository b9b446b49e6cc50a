/*
 * Serves reads and writes of single tables over HTTP from a SQLite store, with PostgREST's answer
 * shapes and error codes. restHandler takes each request through the same path: identify the
 * caller, parse the request, then run the handler for the operation, which applies the access
 * rules, runs the SQL and fills the response. The handlers share one RestApi and hold the store's
 * lock while they work on rows. Writes run in a transaction whose commit is the last step, so a
 * refusal thrown on the way skips it and becomes an error answer in restHandler.
 */
#include "rest_routes.h"

#include "access_rules.h"
#include "json_text.h"
#include "request_caller.h"
#include "rest_request.h"

#include <httplib.h>

#include <sqlite3.h>

#include <memory>
#include <set>

namespace {

using Operation = AccessRules::Operation;

// One object serves all requests, and httplib runs handlers on several threads. The store's lock
// does not cover tables and rules: both are also used before it is taken. The context is held by
// reference and must outlive the routes.
struct RestApi
{
    ServerContext &context;
    RestTables tables;
    AccessRules rules;
};

// The caller, or a refusal in the REST interface's shape.
Caller requireCaller(const ServerContext &context, const httplib::Request &request,
                     httplib::Response &response, bool &refused)
{
    const CallerCheck check = identifyCaller(request, context.jwtSecret);
    // Starts as refused so that each early return below counts as a refusal. The empty Caller
    // returned then has the default role Anon, so the flag must be tested before the caller is
    // used.
    refused = true;
    if (refuseBadApiKey(check, response))
        return {};
    if (check.outcome == CallerCheck::Outcome::BadToken) {
        // The signature message is the default and stays for any failure other than Expired and
        // Malformed; Malformed changes the text but keeps the code PGRST301.
        std::string message = "JWSError JWSInvalidSignature";
        std::string code = "PGRST301";
        if (check.tokenFailure == Jwt::Failure::Expired) {
            message = "JWT expired";
            code = "PGRST303";
        } else if (check.tokenFailure == Jwt::Failure::Malformed) {
            message = "JWSError (CompactDecodeError Invalid number of parts: Expected 3 parts)";
        }
        response.set_header("WWW-Authenticate",
                            "Bearer error=\"invalid_token\", error_description=\"" + message +
                                "\"");
        sendRestError(response, RestError{401, code, message, std::nullopt, std::nullopt});
        return {};
    }
    if (check.outcome == CallerCheck::Outcome::UnknownRole) {
        sendRestError(response,
                      RestError{401, "22023", "role \"" + check.role + "\" does not exist",
                                std::nullopt, std::nullopt});
        return {};
    }
    refused = false;
    return check.caller;
}

std::string columnList(const std::vector<const ColumnSpec *> &columns)
{
    std::string sql;
    for (const ColumnSpec *column : columns)
        sql += (sql.empty() ? "" : ", ") + quoteIdentifier(column->name);
    // An empty list would leave "SELECT  FROM", which is no valid SQL; NULL keeps the statement
    // whole.
    return sql.empty() ? "NULL" : sql;
}

// The row must hold its values in the order of columns, as a SELECT built with columnList gives
// them. first skips leading extras: the update path selects rowid before the columns and passes 1.
Json rowJson(const std::vector<const ColumnSpec *> &columns, const SqlRow &row, size_t first = 0)
{
    Json json = Json::object();
    for (size_t i = 0; i < columns.size(); ++i)
        json[columns[i]->name] = RestTables::toJson(*columns[i], row[first + i]);
    return json;
}

std::vector<const ColumnSpec *> allColumns(const TableSpec &table)
{
    std::vector<const ColumnSpec *> columns;
    for (const ColumnSpec &column : table.columns)
        columns.push_back(&column);
    return columns;
}

[[noreturn]] void notOneRow(size_t count)
{
    refuseRest(406, "PGRST116", "JSON object requested, multiple (or no) rows returned",
               "The result contains " + std::to_string(count) + " rows");
}

// The rows of an answer: an object for a single-object request (exactly one row), else an array.
void sendRows(httplib::Response &response, int status, const RestRequest &parsed, const Json &rows)
{
    if (parsed.singleObject) {
        // Throws before anything is written to the response. The write handlers call this before
        // their commit, so a single-object request that touched two rows is refused without
        // committing them.
        if (rows.size() != 1)
            notOneRow(rows.size());
        sendJson(response, status, rows[0], "application/vnd.pgrst.object+json; charset=utf-8");
    } else {
        sendJson(response, status, rows);
    }
    response.set_header("Content-Range",
                        rows.empty() ? "*/*" : "0-" + std::to_string(rows.size() - 1) + "/*");
}

Json parseBody(const httplib::Request &request)
{
    Json body = JsonText::parse(request.body);
    // A bare value such as 5 or "x" is valid JSON but names no columns, so it is refused like
    // broken text. The nesting test picks the message and does not decide the refusal.
    if (body.is_discarded() || !(body.is_object() || body.is_array()))
        refuseRest(400, "PGRST102",
                   JsonText::nestsDeeperThan(request.body) ? JsonText::tooDeepMessage
                                                           : "Empty or invalid json");
    return body;
}

// The body's columns, checked against the table (PGRST204 for an unknown one).
std::vector<std::string> bodyColumns(const TableSpec &table, const Json &object)
{
    std::vector<std::string> columns;
    for (const auto &[name, value] : object.items()) {
        if (!table.column(name))
            refuseRest(400, "PGRST204",
                       "Could not find the '" + name + "' column of '" + table.name +
                           "' in the schema cache");
        columns.push_back(name);
    }
    return columns;
}

// Values as the columns store them, and back as JSON: "41" for an integer column becomes 41.
Json typedRow(const TableSpec &table, const Json &object)
{
    Json row = Json::object();
    for (const auto &[name, value] : object.items()) {
        // The lookup is dereferenced without a test, so bodyColumns must have accepted the same
        // object first.
        const ColumnSpec &column = *table.column(name);
        row[name] = RestTables::toJson(column, RestTables::toStored(table, column, value));
    }
    return row;
}

// The answer holds as long as no one else writes, so callers ask while they hold the store's lock
// and write under that same lock.
bool keyExists(Store &store, const TableSpec &table, const Json &key)
{
    const ColumnSpec &column = *table.column(table.primaryKey);
    return !store
                .query("SELECT 1 FROM " + quoteIdentifier(table.name) + " WHERE " +
                           quoteIdentifier(column.name) + " = ?",
                       {RestTables::toStored(table, column, key)})
                .empty();
}

[[noreturn]] void duplicateKey(const TableSpec &table, const Json &row)
{
    // The row is const, so reading a missing key would be undefined; both callers make sure the
    // primary key is there.
    const Json &key = row[table.primaryKey];
    refuseRest(409, "23505",
               "duplicate key value violates unique constraint \"" + table.name + "_pkey\"",
               "Key (" + table.primaryKey + ")=(" +
                   (key.is_string() ? key.get<std::string>() : key.dump()) + ") already exists.");
}

void insertRow(RestApi &api, const TableSpec &table, const Json &row, std::vector<SqlValue> &keyOut)
{
    Store &store = api.context.store;
    std::string columns;
    std::string marks;
    std::vector<SqlValue> params;
    // Goes by the table's columns, not the row's, and skips those the row lacks, which leaves a
    // generated key for SQLite to fill in. Names, marks and parameters grow together, so they stay
    // in step.
    for (const ColumnSpec &column : table.columns) {
        const auto it = row.find(column.name);
        if (it == row.end())
            continue;
        columns += (columns.empty() ? "" : ", ") + quoteIdentifier(column.name);
        marks += marks.empty() ? "?" : ", ?";
        params.push_back(RestTables::toStored(table, column, *it));
    }
    // Asking first lets the refusal name the constraint and the key. A constraint error from
    // SQLite itself would reach storeFailure, which has a general message for it.
    if (row.contains(table.primaryKey) && keyExists(store, table, row[table.primaryKey]))
        duplicateKey(table, row);
    // A profile must belong to an existing row in auth_users. The test runs before the insert, so
    // the refusal can name the constraint and the id.
    if (table.name == "profiles" &&
        store.query("SELECT 1 FROM auth_users WHERE id = ?", {row["id"].get<std::string>()})
            .empty())
        refuseRest(409, "23503",
                   "insert or update on table \"profiles\" violates foreign key constraint "
                   "\"profiles_id_fkey\"",
                   "Key (id)=(" + row["id"].get<std::string>() +
                       ") is not present in table \"users\".");
    store.execute("INSERT INTO " + quoteIdentifier(table.name) + " (" + columns + ") VALUES (" +
                      marks + ")",
                  params);
    // last_insert_rowid belongs to the connection and changes with its next insert, so it is read
    // at once, under the caller's lock. Either way one key is added for each inserted row, in the
    // order of the body.
    if (table.generatedKey && !row.contains(table.primaryKey))
        keyOut.push_back(store.query("SELECT last_insert_rowid()")[0][0]);
    else
        keyOut.push_back(
            RestTables::toStored(table, *table.column(table.primaryKey), row[table.primaryKey]));
}

Json selectByKeys(RestApi &api, const RestRequest &parsed, const std::vector<SqlValue> &keys)
{
    Json rows = Json::array();
    const TableSpec &table = *parsed.table;
    // One query for each key keeps the answer in the order of the keys, and so of the posted
    // objects; a single IN query would promise no order. Values are read back as stored.
    for (const SqlValue &key : keys) {
        for (const SqlRow &row : api.context.store.query(
                 "SELECT " + columnList(parsed.columns) + " FROM " + quoteIdentifier(table.name) +
                     " WHERE " + quoteIdentifier(table.primaryKey) + " = ?",
                 {key}))
            rows.push_back(rowJson(parsed.columns, row));
    }
    return rows;
}

void handleSelect(RestApi &api, const RestRequest &parsed, const Caller &caller,
                  httplib::Response &response)
{
    const TableSpec &table = *parsed.table;
    // A scope of none skips the query and answers with an empty array, or with the PGRST116
    // refusal when a single object was asked for.
    const AccessRules::Scope scope = api.rules.scope(table, caller, Operation::Select);
    Json rows = Json::array();
    if (!scope.none) {
        // The scope's parameters come first because its text stands before the filters, and
        // whereSql appends the rest. The brackets around the scope matter: AND binds tighter than
        // OR, so without them an OR inside it could let rows past the filters.
        std::vector<SqlValue> params = scope.params;
        std::string sql = "SELECT " + columnList(parsed.columns) + " FROM " +
                          quoteIdentifier(table.name) + " WHERE (" + scope.sql + ") AND " +
                          parsed.whereSql(params) + " ORDER BY " + parsed.orderSql();
        // SQLite takes OFFSET only after LIMIT, and a negative limit means no limit: offset=20
        // alone binds -1 and 20, limit=10 alone binds 10 and 0.
        if (parsed.limit || parsed.offset) {
            sql += " LIMIT ? OFFSET ?";
            params.push_back(parsed.limit.value_or(-1));
            params.push_back(parsed.offset);
        }
        auto lock = api.context.store.lock();
        for (const SqlRow &row : api.context.store.query(sql, params))
            rows.push_back(rowJson(parsed.columns, row));
    }
    sendRows(response, 200, parsed, rows);
}

void handleInsert(RestApi &api, const RestRequest &parsed, const Caller &caller,
                  const httplib::Request &request, httplib::Response &response)
{
    const TableSpec &table = *parsed.table;
    const Json body = parseBody(request);
    // A single object becomes an array of one, so both body shapes take the same path.
    const Json objects = body.is_array() ? body : Json::array({body});
    std::vector<Json> rows;
    // Every object is checked and completed before the lock is taken, so a bad one refuses the
    // whole request before any row is written.
    for (const Json &object : objects) {
        if (!object.is_object())
            refuseRest(400, "PGRST102", "Empty or invalid json");
        const std::vector<std::string> columns = bodyColumns(table, object);
        // Must run before the defaults are added: the privilege is checked for the columns the
        // client sent, not for those filled in below.
        api.rules.checkPrivilege(table, caller, Operation::Insert, columns);
        Json row = typedRow(table, object);
        // Fills in the columns the client left out, so the row rules and constraints below see
        // them too. A generated key stays missing, which tells insertRow to read the new one from
        // SQLite.
        for (const ColumnSpec &column : table.columns) {
            if (!row.contains(column.name) &&
                !(table.generatedKey && column.name == table.primaryKey))
                row[column.name] = api.tables.defaultValue(table, column);
        }
        rows.push_back(std::move(row));
    }

    // The lock is declared before the transaction and so destroyed after it: the transaction ends
    // while the lock is still held.
    auto lock = api.context.store.lock();
    Store::Transaction transaction(api.context.store);
    std::vector<SqlValue> keys;
    // Rows are checked and inserted one by one, so a later row sees the earlier ones: with two
    // objects of the same key in one body, the second is refused as a duplicate.
    for (const Json &row : rows) {
        api.rules.checkInsert(api.context.store, table, caller, row);
        RestTables::checkConstraints(table, row);
        insertRow(api, table, row, keys);
    }
    if (parsed.returnRepresentation) {
        // Read back inside the transaction, and answered before the commit, because sendRows can
        // still refuse.
        const Json answer = selectByKeys(api, parsed, keys);
        sendRows(response, 201, parsed, answer);
    } else {
        response.status = 201;
        response.set_header("Content-Range", "*/*");
    }
    transaction.commit();
}

void handleUpdateOrDelete(RestApi &api, const RestRequest &parsed, const Caller &caller,
                          Operation operation, const httplib::Request &request,
                          httplib::Response &response)
{
    const TableSpec &table = *parsed.table;
    Json changes = Json::object();
    if (operation == Operation::Update) {
        const Json body = parseBody(request);
        if (!body.is_object())
            refuseRest(400, "PGRST102", "Empty or invalid json");
        api.rules.checkPrivilege(table, caller, operation, bodyColumns(table, body));
        changes = typedRow(table, body);
    } else {
        api.rules.checkPrivilege(table, caller, operation, {});
    }

    // When the scope is none, the answer stays empty and the request ends like one whose filters
    // match nothing: 204 without a representation, not an access error.
    const AccessRules::Scope scope = api.rules.scope(table, caller, operation);
    Store &store = api.context.store;
    auto lock = store.lock();
    Store::Transaction transaction(store);
    Json answer = Json::array();
    if (!scope.none) {
        // The matching rows are read and written in one transaction under the lock, so a write
        // conditional on the value read (credits=eq.OLD) is exact under concurrent requests.
        const std::vector<const ColumnSpec *> columns = allColumns(table);
        // As in handleSelect, the scope's parameters must come before those whereSql appends.
        std::vector<SqlValue> params = scope.params;
        const std::string where = "(" + scope.sql + ") AND " + parsed.whereSql(params);
        // All columns are read, not just the selected ones, because the update rule and the
        // constraints are given whole rows. The matches are collected before the first write, so a
        // change to a filtered column cannot alter which rows are visited.
        const auto matches =
            store.query("SELECT rowid, " + columnList(columns) + " FROM " +
                            quoteIdentifier(table.name) + " WHERE " + where + " ORDER BY rowid",
                        params);
        for (const SqlRow &match : matches) {
            const std::int64_t rowid = std::get<std::int64_t>(match[0]);
            const Json before = rowJson(columns, match, 1);
            // For a delete this copy stays unchanged, so the representation shows the row as it
            // was before it went.
            Json after = before;
            if (operation == Operation::Update) {
                for (const auto &[name, value] : changes.items())
                    after[name] = value;
                api.rules.checkUpdate(table, caller, before, after);
                RestTables::checkConstraints(table, after);
                // Looks for a clash only when the key really changes; otherwise the row would find
                // itself. Setting id to 5 on row 5 passes, while setting it to an id held by
                // another row is refused.
                if (changes.contains(table.primaryKey) &&
                    after[table.primaryKey] != before[table.primaryKey] &&
                    keyExists(store, table, after[table.primaryKey]))
                    duplicateKey(table, after);
                std::string assignments;
                std::vector<SqlValue> values;
                for (const auto &[name, value] : changes.items()) {
                    assignments +=
                        (assignments.empty() ? "" : ", ") + quoteIdentifier(name) + " = ?";
                    values.push_back(RestTables::toStored(table, *table.column(name), value));
                }
                // An empty body {} changes nothing, and an UPDATE with no assignments would be a
                // syntax error. The matched rows still count in the answer.
                if (!assignments.empty()) {
                    // Bound last, for the question mark after WHERE.
                    values.push_back(rowid);
                    store.execute("UPDATE " + quoteIdentifier(table.name) + " SET " + assignments +
                                      " WHERE rowid = ?",
                                  values);
                }
            } else {
                store.execute("DELETE FROM " + quoteIdentifier(table.name) + " WHERE rowid = ?",
                              {rowid});
            }
            // Cuts the whole row down to the select list.
            Json shown = Json::object();
            for (const ColumnSpec *column : parsed.columns)
                shown[column->name] = after[column->name];
            answer.push_back(std::move(shown));
        }
    }
    if (parsed.returnRepresentation) {
        sendRows(response, 200, parsed, answer);
    } else {
        // Without a representation sendRows is not called, so its one-row rule is repeated here,
        // also ahead of the commit.
        if (parsed.singleObject && answer.size() != 1)
            notOneRow(answer.size());
        response.status = 204;
        response.set_header("Content-Range", answer.empty()
                                                 ? "*/*"
                                                 : "0-" + std::to_string(answer.size() - 1) + "/*");
    }
    transaction.commit();
}

RestError storeFailure(const StoreError &error)
{
    // SQLite keeps the primary code in the low byte of an extended one: SQLITE_BUSY_SNAPSHOT is
    // 517, and 517 & 0xFF is 5, SQLITE_BUSY. The constraint tests below need the full code to tell
    // a duplicate key from a foreign key.
    const int primary = error.code & 0xFF;
    if (error.code == SQLITE_CONSTRAINT_PRIMARYKEY || error.code == SQLITE_CONSTRAINT_UNIQUE)
        return RestError{409, "23505", "duplicate key value violates unique constraint",
                         std::nullopt, std::nullopt};
    if (error.code == SQLITE_CONSTRAINT_FOREIGNKEY)
        return RestError{409, "23503", "insert or update violates foreign key constraint",
                         std::nullopt, std::nullopt};
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return RestError{503, "PGRST000", "Database is busy, try again", std::nullopt,
                         std::nullopt};
    return RestError{500, "XX000", "Internal database error", std::nullopt, std::nullopt};
}

httplib::Server::Handler restHandler(RestApi &api, Operation operation)
{
    return [&api, operation](const httplib::Request &request, httplib::Response &response) {
        try {
            bool refused = false;
            const Caller caller = requireCaller(api.context, request, response, refused);
            if (refused)
                return;
            const bool writes = operation != Operation::Select;
            const RestRequest parsed =
                parseRestRequest(request, api.tables, request.matches[1], writes);
            switch (operation) {
            case Operation::Select:
                handleSelect(api, parsed, caller, response);
                break;
            case Operation::Insert:
                handleInsert(api, parsed, caller, request, response);
                break;
            case Operation::Update:
            case Operation::Delete:
                handleUpdateOrDelete(api, parsed, caller, operation, request, response);
                break;
            }
        } catch (const RestRefusal &refusal) {
            response.headers.erase("Content-Range");
            sendRestError(response, refusal.error);
        } catch (const StoreError &error) {
            sendRestError(response, storeFailure(error));
        }
    };
}

} // namespace

void registerRestRoutes(httplib::Server &server, ServerContext &context)
{
    // Lives as long as the process: the handlers keep references to it.
    static std::unique_ptr<RestApi> api;
    // Registering again would destroy the object that earlier handlers still refer to, so this
    // runs once in a process.
    api = std::make_unique<RestApi>(RestApi{context, RestTables(context.options.defaultProjects),
                                            AccessRules(context.options)});
    // Takes exactly one path segment: /rest/v1/profiles captures "profiles", and /rest/v1/a/b does
    // not match.
    const char *pattern = R"(/rest/v1/([^/]+))";
    server.Get(pattern, restHandler(*api, Operation::Select));
    server.Post(pattern, restHandler(*api, Operation::Insert));
    server.Patch(pattern, restHandler(*api, Operation::Update));
    server.Delete(pattern, restHandler(*api, Operation::Delete));
}
