#pragma once

#include "backend/backend_config.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class AuthSession;
class RequestSender;

using Row = Json; // one table row: column name -> JSON value

// The REST half of the backend client: the tables, with the signed-in user's access token (the
// anonymous key without one). Refusals raise BackendError.
class RestClient
{
public:
    RestClient(BackendConfig config, RequestSender &sender, AuthSession &session);

    QCoro::Task<Row> selectSingle(QString table, QString columns, QString column, QString value);
    QCoro::Task<std::optional<Row>> selectMaybeSingle(QString table, QString columns,
                                                      QString column, QString value);
    QCoro::Task<std::vector<Row>> selectList(QString table, QString columns,
                                             std::optional<QString> column,
                                             std::optional<QString> value);
    QCoro::Task<> insert(QString table, Json values);
    QCoro::Task<std::vector<Row>> update(QString table, Json values, QString column, QString value,
                                         bool returnRows,
                                         std::vector<std::pair<QString, QString>> extraFilters);

private:
    QCoro::Task<Json> send(QByteArray method, QString table, QByteArray query,
                           QList<std::pair<QByteArray, QByteArray>> headers,
                           std::optional<Json> body);

    BackendConfig m_config;
    RequestSender &m_sender;
    AuthSession &m_session;
};
