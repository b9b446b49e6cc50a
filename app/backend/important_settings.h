#pragma once

#include "backend/backend_client.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The program's configuration in the backend table `Important` (one row per setting, columns
// `name` and `value`), read afresh at every call.
class ImportantSettings
{
public:
    // Reads through the run's backend client unless given another; with none, every read fails.
    explicit ImportantSettings(BackendClient *client = nullptr);

    // The newest version of the program; a number stored there counts by its digits. Fails
    // when the row is missing.
    QCoro::Task<QString> newestVersion();
    // The address of the tutorial video; none when there is no row.
    QCoro::Task<std::optional<QString>> videoAddress();
    // The generative API's request address. It may carry the operator's key, so it is never shown.
    // The "apiKey" row is read first and must hold text as well, although only the address is
    // used.
    QCoro::Task<QString> generationAddress();
    // Whether the generate function takes the credit of a paid request itself (the row
    // "creditsCharged" holds "server"); false without the row. Raises the backend's failure.
    QCoro::Task<bool> creditsChargedByBackend();

private:
    // The one row of the setting; fails when it is missing.
    QCoro::Task<Row> row(QString name);
    // The setting's value, which must be text.
    QCoro::Task<QString> text(QString name);

    BackendClient *m_client;
};
