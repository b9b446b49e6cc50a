#pragma once

#include "core/errors.h"

// The user has no credit left for a generation or an update: the program's own check found
// none, or the backend refused to charge (402 INSUFFICIENT_CREDITS). Nothing was generated. Its
// string form is "Exception: INSUFFICIENT_CREDITS".
class InsufficientCreditsFailure : public Failure
{
public:
    InsufficientCreditsFailure() : Failure(QStringLiteral("INSUFFICIENT_CREDITS")) {}
};
