#pragma once

#include "core/errors.h"

// The backend refused a free operation (solve, add backend) because the free repairs that come
// with the user's paid changes are used up (429 FREE_CALLS_USED_UP). Nothing was generated. The
// user may still have credits, so this is no case for the no-credits dialog: its string form is
// the backend's message as it stands, and no repair loop sends it to the model.
class FreeCallsUsedUpFailure : public Failure
{
public:
    explicit FreeCallsUsedUpFailure(QString message)
        : Failure(std::move(message), FailureKind::Environment)
    {
    }
    QString toString() const override { return message(); }
};
