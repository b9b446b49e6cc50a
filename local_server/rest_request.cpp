/*
 * Translates the headers and query string of a REST call into a RestRequest bound to one table,
 * and renders its filters and order as SQL text. Column names are resolved to ColumnSpec pointers
 * while parsing, so an unknown column is refused before any SQL is built, and filter values travel
 * as bound parameters. The table specs must outlive the parsed request, which holds pointers to
 * them. Refusals leave as exceptions through refuseRest.
 */
#include "rest_request.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

namespace {

std::string trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return std::string(text);
}

// Splits at commas outside double quotes; quotes are removed from the pieces.
std::vector<std::string> splitList(std::string_view text, bool keepQuotedBlanks)
{
    std::vector<std::string> items;
    std::string current;
    bool quoted = false;
    bool wasQuoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // A doubled quote inside quotes stands for one quote: the text "a""b",c splits into
            // a"b and c.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                ++i;
            } else {
                quoted = !quoted;
                wasQuoted = true;
            }
        } else if (c == ',' && !quoted) {
            // With keepQuotedBlanks, a piece that had quotes keeps its outer blanks, so " x" in
            // quotes stays different from x. Other pieces are trimmed.
            items.push_back(wasQuoted && keepQuotedBlanks ? current : trimmed(current));
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    // The last piece has no comma after it and is added here. Empty text therefore gives one empty
    // piece, not an empty list.
    items.push_back(wasQuoted && keepQuotedBlanks ? current : trimmed(current));
    return items;
}

const ColumnSpec &requireColumn(const TableSpec &table, const std::string &name)
{
    if (const ColumnSpec *column = table.column(name))
        return *column;
    refuseRest(400, "42703", "column " + table.name + "." + name + " does not exist");
}

[[noreturn]] void badFilter(const std::string &text)
{
    refuseRest(400, "PGRST100", "\"failed to parse filter (" + text + ")\"");
}

RestFilter parseFilter(const TableSpec &table, const std::string &name, const std::string &text)
{
    RestFilter filter;
    filter.column = &requireColumn(table, name);
    std::string_view rest = text;
    // "not.eq.5" becomes negated with the operator "eq" and the value "5".
    if (rest.rfind("not.", 0) == 0) {
        filter.negated = true;
        rest.remove_prefix(4);
    }
    // The first dot ends the operator and later ones belong to the value: "eq.1.5" compares with
    // "1.5".
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos)
        badFilter(text);
    filter.op = std::string(rest.substr(0, dot));
    const std::string value(rest.substr(dot + 1));
    static const char *const comparisons[] = {"eq", "neq", "gt", "gte", "lt", "lte"};
    if (std::find(std::begin(comparisons), std::end(comparisons), filter.op) !=
        std::end(comparisons)) {
        filter.values.push_back(RestTables::filterValue(*filter.column, value));
    } else if (filter.op == "is") {
        std::string lowered = value;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // NULL in any letter case is the one value taken for "is"; no value is stored, because
        // whereSql writes IS NULL without a parameter.
        if (lowered != "null")
            badFilter(text);
    } else if (filter.op == "in") {
        // For "(1,2)" the brackets are cut off and two values follow. "()" still gives one item,
        // an empty one, so the IN list is not left without members.
        if (value.size() < 2 || value.front() != '(' || value.back() != ')')
            badFilter(text);
        for (const std::string &item :
             splitList(std::string_view(value).substr(1, value.size() - 2), true))
            filter.values.push_back(RestTables::filterValue(*filter.column, item));
    } else {
        badFilter(text);
    }
    return filter;
}

std::int64_t parseCount(const std::string &name, const std::string &text)
{
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "10x"; empty, overflowing and negative numbers
    // are refused as well.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        refuseRest(400, "PGRST100", "\"failed to parse " + name + " parameter (" + text + ")\"");
    return value;
}

bool acceptsObject(const std::string &accept)
{
    if (accept.empty())
        return false;
    bool object = false;
    bool json = false;
    for (const std::string &item : splitList(accept, false)) {
        // Parameters are cut off before comparing, so "application/json; charset=utf-8" counts as
        // JSON. Without a ';' find gives npos and the whole item is kept.
        const std::string type = trimmed(item.substr(0, item.find(';')));
        if (type == "application/vnd.pgrst.object+json" || type == "application/vnd.pgrst.object")
            object = true;
        else if (type == "application/json" || type == "*/*" || type == "application/*")
            json = true;
    }
    // The object type wins when both kinds are listed, whatever their order. A list with neither
    // is refused, but a missing header was already taken as plain JSON above.
    if (!object && !json)
        refuseRest(406, "PGRST107", "None of these media types are available: " + accept);
    return object;
}

} // namespace

std::string RestRequest::whereSql(std::vector<SqlValue> &params) const
{
    std::string sql;
    for (const RestFilter &filter : filters) {
        const std::string column = quoteIdentifier(filter.column->name);
        std::string condition;
        if (filter.op == "is") {
            condition = column + " IS NULL";
        } else if (filter.op == "in") {
            condition = column + " IN (";
            for (size_t i = 0; i < filter.values.size(); ++i)
                condition += i ? ", ?" : "?";
            condition += ")";
        } else {
            // parseFilter lets no other operator through, so one entry matches and the condition
            // is not left empty.
            static const std::pair<const char *, const char *> operators[] = {
                {"eq", "="}, {"neq", "<>"}, {"gt", ">"}, {"gte", ">="}, {"lt", "<"}, {"lte", "<="}};
            for (const auto &[name, symbol] : operators) {
                if (filter.op == name)
                    condition = column + ' ' + symbol + " ?";
            }
        }
        // Values are appended in the order of the question marks written above. The caller must
        // place this text after any SQL whose parameters are already in params.
        params.insert(params.end(), filter.values.begin(), filter.values.end());
        // In SQL a comparison with a NULL column is NULL, and so is its negation: a row with a
        // NULL column matches neither eq.5 nor not.eq.5.
        if (filter.negated)
            condition = "NOT (" + condition + ")";
        sql += sql.empty() ? condition : " AND " + condition;
    }
    // "1" holds for every row, so callers can put this text after AND without testing for filters.
    return sql.empty() ? "1" : sql;
}

RestRequest parseRestRequest(const httplib::Request &request, const RestTables &tables,
                             const std::string &tableName, bool writes)
{
    // Writes name their schema in Content-Profile and reads in Accept-Profile; a missing header
    // means public.
    const std::string profile =
        request.get_header_value(writes ? "Content-Profile" : "Accept-Profile");
    if (!profile.empty() && profile != "public")
        refuseRest(406, "PGRST106", "The schema must be one of the following: public", std::nullopt,
                   "Only the following schemas are exposed: public");

    RestRequest parsed;
    parsed.table = tables.find(tableName);
    if (!parsed.table)
        refuseRest(404, "PGRST205",
                   "Could not find the table 'public." + tableName + "' in the schema cache");
    const TableSpec &table = *parsed.table;

    parsed.singleObject = acceptsObject(request.get_header_value("Accept"));
    // Other preferences are passed over without an error.
    for (const std::string &preference : splitList(request.get_header_value("Prefer"), false)) {
        if (preference == "return=representation")
            parsed.returnRepresentation = true;
    }

    bool selected = false;
    // A name may come more than once: id=gt.1&id=lt.9 gives two filters, which whereSql joins with
    // AND, while a repeated limit or offset overwrites the earlier one.
    for (const auto &[name, value] : request.params) {
        if (name == "select") {
            selected = true;
            for (const std::string &item : splitList(value, true)) {
                // An empty item counts as "*", so "select=" asks for all columns.
                if (item == "*" || item.empty()) {
                    for (const ColumnSpec &column : table.columns)
                        parsed.columns.push_back(&column);
                } else {
                    parsed.columns.push_back(&requireColumn(table, item));
                }
            }
        } else if (name == "limit") {
            parsed.limit = parseCount(name, value);
        } else if (name == "offset") {
            parsed.offset = parseCount(name, value);
        } else if (name == "order") {
            for (const std::string &item : splitList(value, false)) {
                const size_t dot = item.find('.');
                const std::string column = item.substr(0, dot);
                const std::string direction = dot == std::string::npos ? "" : item.substr(dot + 1);
                if (direction != "" && direction != "asc" && direction != "desc")
                    refuseRest(400, "PGRST100", "\"failed to parse order (" + value + ")\"");
                // No direction means ascending: "name" is stored with false and "name.desc" with
                // true.
                parsed.order.emplace_back(&requireColumn(table, column), direction == "desc");
            }
        } else if (name == "apikey" || name == "columns" || name == "on_conflict") {
            // Understood by the gateway, or shapes this server does not vary on.
        } else {
            // Any name not handled above is taken for a column, so a misspelled option is refused
            // as an unknown column.
            parsed.filters.push_back(parseFilter(table, name, value));
        }
    }
    if (!selected) {
        for (const ColumnSpec &column : table.columns)
            parsed.columns.push_back(&column);
    }
    return parsed;
}

std::string RestRequest::orderSql() const
{
    std::string sql;
    // Each term ends in a comma because rowid follows: order=name.desc becomes the quoted name,
    // then DESC, rowid. Rowid breaks ties, so pages cut by limit and offset keep one order while
    // the rows do not change.
    for (const auto &[column, descending] : order)
        sql += quoteIdentifier(column->name) + (descending ? " DESC, " : " ASC, ");
    return sql + "rowid";
}
