/*
 * Loads template rows from the backend, turns them into values and filters them by a search text.
 * Fetching sends one request for the list; filtering then works on a list in memory, keeps its
 * order and sends nothing.
 */
#include "backend/app_template.h"

#include "core/errors.h"

AppTemplate AppTemplate::fromRow(const Row &row)
{
    AppTemplate result;
    result.name = stringMember(row, "name");
    result.code = stringMember(row, "code");
    result.features = stringMember(row, "features");
    result.thumbnail = stringMember(row, "thumbnail");
    return result;
}

QCoro::Task<QList<AppTemplate>> AppTemplate::fetchAll(BackendClient *client)
{
    if (!client)
        client = BackendClient::instance();
    if (!client)
        throw Failure(QStringLiteral("The backend is not available"));
    const std::vector<Row> rows =
        co_await client->selectList(QStringLiteral("template"), columns());
    QList<AppTemplate> templates;
    for (const Row &row : rows)
        templates.append(fromRow(row));
    co_return templates;
}

bool AppTemplate::matches(const QString &query) const
{
    if (query.isEmpty())
        return true;
    const QString needle = query.toLower();
    return name.value_or(QString()).toLower().contains(needle) ||
           features.value_or(QString()).toLower().contains(needle);
}

QList<AppTemplate> filterTemplates(const QList<AppTemplate> &templates, const QString &query)
{
    QList<AppTemplate> result;
    for (const AppTemplate &candidate : templates) {
        if (candidate.matches(query))
            result.append(candidate);
    }
    return result;
}
