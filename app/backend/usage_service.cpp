/*
 * Reads and lowers the signed-in user's allowances in the profiles table and raises the global
 * counters in the analytics table. Each call first finds the client and the current user, then
 * reads a value, computes the new one here and writes it back. The two allowance writes carry the
 * value they started from as an extra filter, and an empty list of returned rows means that the
 * value had changed. A missed credit write is given up, while a missed project write is tried
 * again with a fresh read.
 */
#include "usage_service.h"

#include "core/console.h"
#include "core/errors.h"
#include "core/text.h"

namespace {

const QString profilesTable = QStringLiteral("profiles");
const QString analyticsTable = QStringLiteral("analytics");

// Goes by the JSON type, not the value: 5 is accepted, while 5.0 and "5" give none.
std::optional<qint64> asInteger(const Json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

// A decimal integer with an optional sign, surrounded by nothing but white space.
std::optional<qint64> parseDecimal(const QString &text)
{
    const QString trimmed = trim(text);
    qsizetype digitsFrom = (trimmed.startsWith(u'+') || trimmed.startsWith(u'-')) ? 1 : 0;
    // An empty text or a lone sign has no digits: "+" has size 1 and digitsFrom 1.
    if (trimmed.size() <= digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i)
        if (trimmed.at(i) < u'0' || trimmed.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok);
    // Digits beyond the 64-bit range clear ok and give no value instead of a wrapped number.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The extra filter that makes a write land only while the column still holds what was read.
std::vector<std::pair<QString, QString>> whileUnchanged(const char *column, qint64 value)
{
    return {{QString::fromLatin1(column), QString::number(value)}};
}

// A row that is no object and a missing column both read as null, so callers have a single case
// for "no value".
Json member(const Row &row, const char *name)
{
    if (!row.is_object())
        return Json();
    auto it = row.find(name);
    return it == row.end() ? Json() : *it;
}

// An allowance column of the profile: null counts as 0.
qint64 allowance(const Row &row, const char *column)
{
    const Json value = member(row, column);
    if (value.is_null())
        return 0;
    if (auto number = asInteger(value))
        return *number;
    throw Failure(QString::fromLatin1(column) + QStringLiteral(" is not an integer: ") +
                  QString::fromUtf8(compactJson(value)));
}

QCoro::Task<qint64> readCredits(BackendClient *backend, QString userId)
{
    const Row row = co_await backend->selectSingle(profilesTable, QStringLiteral("credits"),
                                                   QStringLiteral("id"), userId);
    co_return allowance(row, "credits");
}

// Without a profile row there is no allowance.
QCoro::Task<qint64> readProjects(BackendClient *backend, QString userId)
{
    const std::optional<Row> row = co_await backend->selectMaybeSingle(
        profilesTable, QStringLiteral("projects"), QStringLiteral("id"), userId);
    if (!row)
        co_return 0;
    co_return allowance(*row, "projects");
}

} // namespace

UsageService::UsageService(BackendClient *client) : m_client(client) {}

BackendClient *UsageService::client() const
{
    // Looked up at each call, not in the constructor, so the service may be built before the run's
    // client exists. The result can be null, which each caller tests before using it.
    return m_client ? m_client : BackendClient::instance();
}

QCoro::Task<qint64> UsageService::creditsLeft()
{
    BackendClient *backend = client();
    const auto userId = backend ? backend->currentUserId() : std::nullopt;
    if (!userId)
        co_return 0;
    try {
        // Awaited inside the try block: handing the task itself to the caller would let a failure
        // escape the catch below.
        co_return co_await readCredits(backend, *userId);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error fetching credits: ") + errorString(error));
    }
    co_return 0;
}

QCoro::Task<bool> UsageService::hasCredits()
{
    // A failed read arrives here as 0, so it answers false just like an empty balance.
    co_return co_await creditsLeft() > 0;
}

QCoro::Task<bool> UsageService::deductCredit()
{
    BackendClient *backend = client();
    const auto userId = backend ? backend->currentUserId() : std::nullopt;
    if (!userId)
        co_return false;
    try {
        const qint64 credits = co_await readCredits(backend, *userId);
        // Stops before the write, so a balance of 0 is never lowered to -1. A null column also
        // ends here, as it reads as 0.
        if (credits <= 0)
            co_return false;
        Json values = Json::object();
        values["credits"] = credits - 1;
        // With 7 credits read, this writes 6 to the row whose id matches and whose credits are
        // still 7. If another client has already made it 6, no row matches and nothing is written.
        const auto rows = co_await backend->update(
            profilesTable, std::move(values), QStringLiteral("id"), *userId,
            /*returnRows=*/true, whileUnchanged("credits", credits));
        // The returned rows are the only sign that the write landed, which is why they are asked
        // for. A miss answers false without another try.
        co_return !rows.empty();
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error deducting credit: ") + errorString(error));
    }
    co_return false;
}

QCoro::Task<qint64> UsageService::projectsLeft()
{
    BackendClient *backend = client();
    const auto userId = backend ? backend->currentUserId() : std::nullopt;
    if (!userId)
        co_return 0;
    // No try block here, unlike creditsLeft: a failed read reaches the caller and cannot be
    // mistaken for 0 projects left.
    co_return co_await readProjects(backend, *userId);
}

QCoro::Task<std::optional<qint64>>
UsageService::decrementProjects(std::optional<qint64> heldProjects)
{
    BackendClient *backend = client();
    const auto userId = backend ? backend->currentUserId() : std::nullopt;
    if (!userId)
        co_return std::nullopt;
    // Starting from the caller's value saves a read when it is still current. Holding 3 while 5 is
    // stored, the first write misses, the read gives 5, and the second write stores and returns 4.
    qint64 expected = heldProjects.value_or(0);
    for (int attempt = 0; attempt < projectWriteAttempts; ++attempt) {
        // Checked on each pass, because the value read after a miss may have dropped to 0; writing
        // then would store -1.
        if (expected <= 0)
            co_return std::nullopt;
        Json values = Json::object();
        values["projects"] = expected - 1;
        const auto rows = co_await backend->update(
            profilesTable, std::move(values), QStringLiteral("id"), *userId,
            /*returnRows=*/true, whileUnchanged("projects", expected));
        if (!rows.empty())
            co_return expected - 1;
        // The stored value moved on since it was read (another window, the CLI, a refill):
        // lower what is there now, so that this creation still counts exactly once.
        expected = co_await readProjects(backend, *userId);
    }
    // Reached only when all the writes missed. Raising keeps this apart from the empty result,
    // which means there was nothing to lower.
    throw Failure(QStringLiteral("The projects left could not be lowered: the value kept changing "
                                 "(%1 attempts)")
                      .arg(projectWriteAttempts));
}

QCoro::Task<> UsageService::incrementAnalytics(QString name)
{
    BackendClient *backend = client();
    if (!backend || !backend->currentUserId())
        co_return;
    try {
        qint64 next = 0;
        if (name == u"projects") {
            const auto row = co_await backend->selectMaybeSingle(
                analyticsTable, QStringLiteral("value"), QStringLiteral("name"), name);
            // The first count creates the row with 1 and returns at once, as the shared update
            // below needs an existing row.
            if (!row) {
                Json values = Json::object();
                values["name"] = name.toStdString();
                values["value"] = 1;
                co_await backend->insert(analyticsTable, std::move(values));
                co_return;
            }
            // Older rows hold the count as text.
            const Json value = member(*row, "value");
            // A stored 41 and a stored "41" both lead to 42. Null or text that is no integer
            // counts as 0, so the counter restarts at 1.
            if (auto count = asInteger(value))
                next = *count + 1;
            else
                next = parseDecimal(value.is_string() ? toQString(value.get<std::string>())
                                                      : QString::fromUtf8(compactJson(value)))
                           .value_or(0) +
                       1;
        } else if (name == u"appBuild") {
            const Row row = co_await backend->selectSingle(analyticsTable, QStringLiteral("value"),
                                                           QStringLiteral("name"), name);
            const Json value = member(row, "value");
            // Stricter than the branch above: null starts at 1 and a fraction is cut first (4.7
            // gives 5), but text raises a Failure, which leaves the stored value untouched.
            if (value.is_null())
                next = 1;
            else if (auto count = asInteger(value))
                next = *count + 1;
            else if (value.is_number())
                next = qint64(value.get<double>()) + 1;
            else
                throw Failure(QStringLiteral("value is not a number: ") +
                              QString::fromUtf8(compactJson(value)));
        } else {
            // Thrown inside the try block, so an unknown name ends as a console line and never
            // reaches the caller.
            throw Failure(QStringLiteral("Unknown counter"));
        }
        Json values = Json::object();
        values["value"] = next;
        co_await backend->update(analyticsTable, std::move(values), QStringLiteral("name"), name,
                                 /*returnRows=*/false);
    } catch (const std::exception &error) {
        consoleLine(QStringLiteral("Error incrementing analytics for ") + name +
                    QStringLiteral(": ") + errorString(error));
    }
}
