#pragma once

#include "toolchain/operation_control.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

class BackendClient;

// One exchange with the generative API: the request URL comes from the backend's configuration
// table at every call, the answer comes back cleaned and is also kept in the project's
// "api_response.txt". The request carries the signed-in user's token, which the backend's
// generate function charges, and names its operation in x-quelvo-operation. The URL may carry
// an operator's key, so it never reaches a console line or an error message.
class GeminiClient
{
public:
    // What a request is for; the backend charges generate and update only.
    enum class Operation { Generate, Update, Solve, AddBackend };

    // Works on the run's backend client unless given another.
    explicit GeminiClient(BackendClient *client = nullptr);
    // The operation whose stop ends the request; without one, nothing does.
    void setControl(OperationControlPointer control) { m_control = std::move(control); }
    // Generate unless set.
    void setOperation(Operation operation) { m_operation = operation; }
    // The x-quelvo-operation header's value: "generate", "update", "solve", "add-backend".
    static QByteArray operationName(Operation operation);

    // Raises "Failed to generate code: " + the caught failure's string form; StoppedByUser when
    // the user stopped the request or had stopped before it; InsufficientCreditsFailure when the
    // backend refused to charge (402 INSUFFICIENT_CREDITS); FreeCallsUsedUpFailure when it
    // refused a free call (429 FREE_CALLS_USED_UP).
    QCoro::Task<QString> generate(QString prompt, QString projectFolder);

    // The request body: compact JSON, "contents" then "generationConfig".
    static QByteArray requestBody(const QString &prompt);
    // In an answer without a line feed, "\n" escapes become line feeds; runs of line feeds become
    // one; then trimmed.
    static QString cleanAnswer(const QString &text);

private:
    QCoro::Task<QString> exchange(QString prompt, QString projectFolder);
    BackendClient *client() const;

    BackendClient *m_client;
    OperationControlPointer m_control;
    Operation m_operation = Operation::Generate;
};
