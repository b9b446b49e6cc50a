/*
 * Fetches named settings from one backend table and turns each stored value into the form its
 * caller needs. Settings that have to exist go through row(), which fails without a row; optional
 * ones use selectList(), so an empty list becomes a result instead of a failure. valueText()
 * accepts whatever JSON the value holds, while text() insists on a string.
 */
#include "backend/important_settings.h"

#include "core/errors.h"

namespace {

const QString table = QStringLiteral("Important");
const QString valueColumn = QStringLiteral("value");
const QString nameColumn = QStringLiteral("name");

// The value as text: a number counts by its digits, a null or missing value is empty.
QString valueText(const Row &row)
{
    const auto it = row.find("value");
    if (it == row.end() || it->is_null())
        return {};
    if (it->is_string())
        return toQString(it->get<std::string>());
    // A stored 12 gives "12" and true gives "true".
    return toQString(it->dump());
}

} // namespace

// The shared client is looked up once, here. It may be null, which is why each read checks
// m_client before using it.
ImportantSettings::ImportantSettings(BackendClient *client)
    : m_client(client ? client : BackendClient::instance())
{
}

QCoro::Task<QString> ImportantSettings::newestVersion()
{
    const Row version = co_await row(QStringLiteral("version"));
    co_return valueText(version);
}

QCoro::Task<std::optional<QString>> ImportantSettings::videoAddress()
{
    BackendClient *client = m_client;
    if (!client)
        throw Failure(QStringLiteral("The backend is not available"));
    const std::vector<Row> rows =
        co_await client->selectList(table, valueColumn, nameColumn, QStringLiteral("video"));
    if (rows.empty())
        co_return std::nullopt;
    // Several rows of this name are no error: the first counts. A row whose value is null gives an
    // empty string, which differs from the nullopt of a missing row.
    co_return valueText(rows.front());
}

QCoro::Task<QString> ImportantSettings::generationAddress()
{
    // One read after the other: the key is required although only the address is used.
    co_await text(QStringLiteral("apiKey"));
    const QString address = co_await text(QStringLiteral("apiUrl"));
    co_return address;
}

QCoro::Task<bool> ImportantSettings::creditsChargedByBackend()
{
    BackendClient *client = m_client;
    if (!client)
        throw Failure(QStringLiteral("The backend is not available"));
    const std::vector<Row> rows = co_await client->selectList(table, valueColumn, nameColumn,
                                                              QStringLiteral("creditsCharged"));
    if (rows.empty())
        co_return false;
    // The match is exact, so "Server", null or a number all give false.
    co_return valueText(rows.front()) == u"server";
}

QCoro::Task<Row> ImportantSettings::row(QString name)
{
    BackendClient *client = m_client;
    if (!client)
        throw Failure(QStringLiteral("The backend is not available"));
    const Row found = co_await client->selectSingle(table, valueColumn, nameColumn, name);
    co_return found;
}

QCoro::Task<QString> ImportantSettings::text(QString name)
{
    const Row found = co_await row(name);
    // Unlike valueText(), this does not turn a number into its digits: a stored 5 raises the
    // failure.
    const std::optional<QString> value = stringMember(found, "value");
    if (!value)
        throw Failure(QStringLiteral("Configuration value ") + name +
                      QStringLiteral(" is not text"));
    co_return *value;
}
