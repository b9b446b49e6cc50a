#pragma once

#include <QString>

// Compares dotted version texts part by part as decimal integers; where all common parts are
// equal, the one with more parts is greater. 1, -1 or 0. Raises FormatError for a part that is
// not a number (an empty text included).
int compareVersions(const QString &a, const QString &b);
