#pragma once

#include <QtGlobal>

// A bench's size from its environment variable: a positive number, else `fallback`.
inline int environmentInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
