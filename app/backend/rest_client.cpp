/*
 * Turns reads, inserts and updates of table rows into HTTP requests and their answers back into
 * JSON rows. Every operation builds its query and headers and passes through send(), which obtains
 * a bearer token, performs the request and raises a BackendError for a status that is not a
 * success. What remains for each operation is to check the shape of a successful body: one object,
 * a list, or nothing. An empty body travels as JSON null, and the list reads take that as no rows.
 */
#include "rest_client.h"

#include "backend/auth_session.h"
#include "backend/request_sender.h"
#include "backend/rest_query.h"
#include "core/errors.h"

#include <QUrl>

namespace {

const QString multipleRowsMessage =
    QStringLiteral("JSON object requested, multiple (or no) rows returned");

// A null member counts as absent, so the caller's fallback applies. Other values that are not
// strings become their JSON text: a code of 42 gives "42".
std::optional<QString> textMember(const Json &object, const char *name)
{
    auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return toQString(it->get_ref<const std::string &>());
    return toQString(it->dump());
}

// Fills in what the answer lacks: without a JSON object, the raw body is the message and the HTTP
// status the code, so a plain-text 502 page gives code "502". An object without "message" or
// "code" falls back to the same two values.
BackendError restError(const HttpAnswer &answer)
{
    const QString status = QString::number(answer.status);
    const auto json = parseJson(answer.body);
    if (!json || !json->is_object())
        return BackendError(QString::fromUtf8(answer.body), status);
    return BackendError(textMember(*json, "message").value_or(QString::fromUtf8(answer.body)),
                        textMember(*json, "code").value_or(status), textMember(*json, "details"),
                        textMember(*json, "hint"));
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// The Accept type decides the shape of the answer: selectSingle() asks for one bare object, the
// other reads for an array.
Headers selectHeaders(const QByteArray &accept)
{
    return {{QByteArray("Accept-Profile"), QByteArray("public")}, {QByteArray("Accept"), accept}};
}

// The service returns no row unless asked to.
Headers writeHeaders(bool returnRows)
{
    return {
        {QByteArray("Content-Profile"), QByteArray("public")},
        {QByteArray("Content-Type"), QByteArray("application/json")},
        {QByteArray("Prefer"), returnRows ? QByteArray("return=representation") : QByteArray("")}};
}

// A 2xx body: JSON, or nothing when empty.
Json successBody(const HttpAnswer &answer)
{
    // A write that returns no rows may well have an empty body, which is a success and not a parse
    // error.
    if (answer.body.trimmed().isEmpty())
        return Json();
    auto json = parseJson(answer.body);
    if (!json)
        throw BackendError(QString::fromUtf8(answer.body), QString::number(answer.status));
    return *json;
}

} // namespace

// Sender and session are held by reference and must outlive this client and its running requests.
RestClient::RestClient(BackendConfig config, RequestSender &sender, AuthSession &session)
    : m_config(std::move(config)), m_sender(sender), m_session(session)
{
}

// The arguments are taken by value because the coroutine suspends before it uses them; references
// to a caller's temporaries could dangle by then.
QCoro::Task<Json> RestClient::send(QByteArray method, QString table, QByteArray query,
                                   QList<std::pair<QByteArray, QByteArray>> headers,
                                   std::optional<Json> body)
{
    const QString bearer = co_await m_session.freshBearer();
    // Encoding keeps the name within one path segment: "a/b" becomes "a%2Fb".
    QUrl url(m_config.baseUrl + QStringLiteral("/rest/v1/") +
             QString::fromLatin1(QUrl::toPercentEncoding(table)));
    // The query arrives already encoded; strict mode keeps QUrl from repairing it into something
    // else.
    if (!query.isEmpty())
        url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    HttpRequest request = m_config.request(url, bearer);
    request.method = method;
    request.headers += headers;
    if (body)
        request.body = compactJson(*body);
    const HttpAnswer answer = co_await m_sender.send(std::move(request));
    if (!answer.succeeded())
        throw restError(answer);
    co_return successBody(answer);
}

QCoro::Task<Row> RestClient::selectSingle(QString table, QString columns, QString column,
                                          QString value)
{
    const QByteArray query = RestQuery().select(columns).equals(column, value).encoded();
    const Json body = co_await send(
        "GET", table, query, selectHeaders("application/vnd.pgrst.object+json"), std::nullopt);
    // Any other successful body, an empty one included, counts as not exactly one row.
    if (body.is_object())
        co_return body;
    throw BackendError(multipleRowsMessage, QStringLiteral("406"));
}

QCoro::Task<std::optional<Row>> RestClient::selectMaybeSingle(QString table, QString columns,
                                                              QString column, QString value)
{
    const QByteArray query = RestQuery().select(columns).equals(column, value).encoded();
    const Json body =
        co_await send("GET", table, query, selectHeaders("application/json"), std::nullopt);
    if (body.is_null() || (body.is_array() && body.empty()))
        co_return std::nullopt;
    if (body.is_array() && body.size() == 1)
        co_return body.front();
    // The filter matched more than one row. Picking one would hide the ambiguity, so two rows
    // raise "Results contain 2 rows, ...".
    if (body.is_array())
        throw BackendError(multipleRowsMessage, QStringLiteral("406"),
                           QStringLiteral("Results contain %1 rows, "
                                          "application/vnd.pgrst.object+json requires 1 row")
                               .arg(body.size()));
    // Valid JSON that is no list. The code is "200" because the HTTP request itself succeeded.
    throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
}

QCoro::Task<std::vector<Row>> RestClient::selectList(QString table, QString columns,
                                                     std::optional<QString> column,
                                                     std::optional<QString> value)
{
    RestQuery query;
    query.select(columns);
    // A column without a value is compared with the empty string; a value without a column is
    // ignored, and the read is then unfiltered.
    if (column)
        query.equals(*column, value.value_or(QString()));
    const Json body = co_await send("GET", table, query.encoded(),
                                    selectHeaders("application/json"), std::nullopt);
    if (body.is_null())
        co_return std::vector<Row>{};
    if (!body.is_array())
        throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
    co_return std::vector<Row>(body.begin(), body.end());
}

QCoro::Task<> RestClient::insert(QString table, Json values)
{
    // The result is dropped, but a failure status or a body that is not JSON still raises.
    co_await send("POST", table, QByteArray(), writeHeaders(/*returnRows=*/false),
                  std::move(values));
}

QCoro::Task<std::vector<Row>>
RestClient::update(QString table, Json values, QString column, QString value, bool returnRows,
                   std::vector<std::pair<QString, QString>> extraFilters)
{
    RestQuery query;
    // This filter is always present and confines the PATCH to matching rows; the extra ones are
    // added to it.
    query.equals(column, value);
    for (const auto &[extraColumn, extraValue] : extraFilters)
        query.equals(extraColumn, extraValue);
    if (returnRows)
        query.select(QStringLiteral("*"));
    const Json body =
        co_await send("PATCH", table, query.encoded(), writeHeaders(returnRows), std::move(values));
    // An empty result here says nothing about how many rows changed. Only with returnRows can a
    // caller see whether the filters matched.
    if (!returnRows)
        co_return std::vector<Row>{};
    if (body.is_null())
        co_return std::vector<Row>{};
    if (!body.is_array())
        throw BackendError(QString::fromUtf8(compactJson(body)), QStringLiteral("200"));
    co_return std::vector<Row>(body.begin(), body.end());
}
