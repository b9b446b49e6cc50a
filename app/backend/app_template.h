#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// One ready-made app of table `template`: the code is a description that the generation starts
// from. Every column may be null.
struct AppTemplate
{
    std::optional<QString> name;
    std::optional<QString> code;
    std::optional<QString> features;
    std::optional<QString> thumbnail;

    // The columns the code generation screen reads.
    static QString columns() { return QStringLiteral("name, code, features, thumbnail"); }
    // Columns that are not text count as null.
    static AppTemplate fromRow(const Row &row);
    // Every row of the table, in the backend's order, through the run's client unless given
    // another.
    static QCoro::Task<QList<AppTemplate>> fetchAll(BackendClient *client = nullptr);

    // Whether the name or the features (null read as empty), in lower case, contain the query in
    // lower case. The query is not trimmed; an empty query matches every template.
    bool matches(const QString &query) const;
};

// The templates that match the query, in their order.
QList<AppTemplate> filterTemplates(const QList<AppTemplate> &templates, const QString &query);
