#pragma once

#include "core/errors.h"

#include <QString>

// How an operation of the workspace ended, as every caller (the screen, the command line) gets
// it: nothing is read back from the status line.
struct OperationOutcome
{
    enum class Status {
        // Not started: another operation was running, or the user's edits could not be saved
        // first (the reason is in `text`).
        NotRun,
        Succeeded,
        // Failed, or given up by automatic solving; `text` is the failure.
        Failed,
        // Refused for lack of credits; nothing was sent.
        NoCredits,
        // Ended by the user's Stop.
        Stopped,
    };

    Status status = Status::NotRun;
    // The result of a success, the failure or the reason otherwise.
    QString text;
    // Who can mend a failure; only the code's went to automatic solving.
    FailureKind failureKind = FailureKind::Code;

    bool succeeded() const { return status == Status::Succeeded; }

    static OperationOutcome notRun(QString reason = {})
    {
        return {Status::NotRun, std::move(reason)};
    }
    static OperationOutcome success(QString result)
    {
        return {Status::Succeeded, std::move(result)};
    }
    static OperationOutcome failed(QString failure, FailureKind kind = FailureKind::Code)
    {
        return {Status::Failed, std::move(failure), kind};
    }
    static OperationOutcome noCredits() { return {Status::NoCredits, {}}; }
    static OperationOutcome stopped() { return {Status::Stopped, {}}; }
};
