// Concurrent credit deductions against the local backend: each client reads the balance and
// writes it one lower only where it still holds the value read (the client's conditional
// update). However the requests interleave, every credit is taken exactly once.
#include "support/local_backend.h"
#include "support/task_helpers.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// What one client saw. Each answered write counts as either taken or a conflict. An error ends the
// client's run, so a client reports one at most.
struct Outcome
{
    int taken = 0;
    int conflicts = 0;
    int errors = 0;
};

// The anonymous key identifies the application, the bearer token the user whose row is read and
// written.
QNetworkRequest request(const LocalBackend &backend, const QString &path, const QString &token)
{
    QNetworkRequest request{QUrl(backend.url(path))};
    request.setRawHeader("apikey", backend.anonKey().toLatin1());
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    return request;
}

// The requests are built outside the coroutine: string literals in a coroutine body trip GCC 12.
QNetworkRequest readCredits(const LocalBackend &backend, const QString &token,
                            const QString &userId)
{
    QNetworkRequest read =
        request(backend, QStringLiteral("/rest/v1/profiles?select=credits&id=eq.") + userId, token);
    // Asks for the row as a single object instead of an array of rows, which is the form creditsOf
    // expects.
    read.setRawHeader("Accept", "application/vnd.pgrst.object+json");
    read.setRawHeader("Accept-Profile", "public");
    return read;
}

// The balance that was read becomes part of the row filter. With old = 120 the update applies
// where credits still equal 120 and sets 119; if another client was faster, no row matches and
// nothing is written.
QNetworkRequest writeCredits(const LocalBackend &backend, const QString &token,
                             const QString &userId, qint64 old)
{
    QNetworkRequest write = request(
        backend,
        QStringLiteral("/rest/v1/profiles?id=eq.%1&credits=eq.%2&select=*").arg(userId).arg(old),
        token);
    write.setRawHeader("Content-Profile", "public");
    // Makes the server answer with the rows it changed. Their number is how the client learns
    // whether its write took effect; an answer without a body would count as an error.
    write.setRawHeader("Prefer", "return=representation");
    write.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    return write;
}

QByteArray creditsBody(qint64 credits)
{
    return compactJson(Json{{"credits", credits}});
}

// An unreadable answer gives no value instead of 0, because 0 would look like an empty balance and
// end the client as if it had finished normally.
std::optional<qint64> creditsOf(const QByteArray &body)
{
    const Json row = parseJson(body).value_or(Json());
    if (!row.is_object() || !row.contains("credits") || !row["credits"].is_number_integer())
        return std::nullopt;
    return row["credits"].get<qint64>();
}

// An empty array is a valid answer and gives 0, a write that came too late. No value means the
// answer was not a list of rows at all.
std::optional<size_t> rowCount(const QByteArray &body)
{
    const Json rows = parseJson(body).value_or(Json());
    if (!rows.is_array())
        return std::nullopt;
    return rows.size();
}

// One client with its own connections: deducts until the balance is 0.
QCoro::Task<Outcome> deductUntilEmpty(const LocalBackend &backend, QString token, QString userId)
{
    QNetworkAccessManager manager;
    Outcome outcome;
    for (;;) {
        // The caller owns a finished reply in Qt, so it is held here and freed at the end of each
        // round.
        std::unique_ptr<QNetworkReply> readReply(
            co_await manager.get(readCredits(backend, token, userId)));
        const std::optional<qint64> credits = creditsOf(readReply->readAll());
        if (readReply->error() != QNetworkReply::NoError || !credits) {
            ++outcome.errors;
            co_return outcome;
        }
        if (*credits <= 0)
            co_return outcome;

        std::unique_ptr<QNetworkReply> writeReply(co_await manager.sendCustomRequest(
            writeCredits(backend, token, userId, *credits), "PATCH", creditsBody(*credits - 1)));
        const std::optional<size_t> rows = rowCount(writeReply->readAll());
        if (writeReply->error() != QNetworkReply::NoError || !rows) {
            ++outcome.errors;
            co_return outcome;
        }
        // After a conflict the loop reads the balance again and tries with the new value; it never
        // repeats the stale write.
        if (*rows == 1)
            ++outcome.taken;
        else
            ++outcome.conflicts;
    }
}

} // namespace

TEST(QuelvoBackendConcurrency, ConditionalDeductionsLoseNothing)
{
    LocalBackend backend;
    const Json session =
        backend.createUser(QStringLiteral("busy@example.com"), QStringLiteral("password1"));
    const QString userId = toQString(session["user"]["id"].get<std::string>());
    const QString token = toQString(session["access_token"].get<std::string>());
    constexpr int kCredits = 120;
    constexpr int kClients = 12;
    backend.setProfile(userId, Json{{"credits", kCredits}});

    // Tasks start at once and run side by side on the event loop that await spins.
    std::vector<QCoro::Task<Outcome>> clients;
    // The coroutines keep a reference to backend across their suspensions, so it has to outlive
    // them. Token and user id are passed by value and live in each coroutine.
    for (int i = 0; i < kClients; ++i)
        clients.push_back(deductUntilEmpty(backend, token, userId));
    Outcome total;
    // Waiting for one client lets the others run on, so the order of the loop does not put the
    // clients in sequence.
    for (auto &client : clients) {
        const Outcome outcome =
            await(std::move(client), QStringLiteral("a client deducting credits"));
        total.taken += outcome.taken;
        total.conflicts += outcome.conflicts;
        total.errors += outcome.errors;
    }

    EXPECT_EQ(total.errors, 0);
    // If stale writes got through, two clients could both turn 120 into 119 and both count a
    // credit, and the sum would exceed 120.
    EXPECT_EQ(total.taken, kCredits);
    const TestHttpReply row = backend.get(
        QStringLiteral("/rest/v1/profiles?select=credits&id=eq.") + userId, backend.serviceKey());
    EXPECT_EQ(row.json(), (Json::array({Json{{"credits", 0}}})));
    std::cout << "deductions " << total.taken << ", refused stale writes " << total.conflicts
              << '\n';
}
