#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The query of one REST table request: the column list and `eq.` filters, in the order added.
// Names and values are percent-encoded whole, so no value can add a parameter or cut the URL.
class RestQuery
{
public:
    RestQuery &select(const QString &columns);
    RestQuery &equals(const QString &column, const QString &value);

    bool isEmpty() const { return m_items.isEmpty(); }
    QByteArray encoded() const;

    // The column list without white space, except inside double quotes (quoted names keep theirs).
    static QString compactColumns(const QString &columns);

private:
    QList<std::pair<QString, QString>> m_items;
};
