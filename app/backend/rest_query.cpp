/*
 * Collects the parameters of a table request as name and value pairs in one list; encoded() then
 * joins them in the order added, with no leading '?'. No pairs give empty bytes.
 */
#include "rest_query.h"

#include "core/text.h"

#include <QUrl>

RestQuery &RestQuery::select(const QString &columns)
{
    m_items.append({QStringLiteral("select"), compactColumns(columns)});
    return *this;
}

RestQuery &RestQuery::equals(const QString &column, const QString &value)
{
    m_items.append({column, QStringLiteral("eq.") + value});
    return *this;
}

QByteArray RestQuery::encoded() const
{
    QByteArray query;
    for (const auto &[name, value] : m_items) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

QString RestQuery::compactColumns(const QString &columns)
{
    QString result;
    result.reserve(columns.size());
    bool quoted = false;
    // Goes by code points, so a character outside the BMP is copied whole. `id, "full name"`
    // becomes `id,"full name"`.
    for (const char32_t c : columns.toStdU32String()) {
        if (c == U'"')
            quoted = !quoted;
        else if (!quoted && isWhiteSpace(c))
            continue;
        result.append(QString::fromUcs4(&c, 1));
    }
    return result;
}
