#pragma once

#include <QString>

// An Android application id as the package tool accepts it: lower-case letters, digits and
// underscores in at least two dot-separated segments, the first starting with a letter.
bool isValidPackageName(const QString &packageName);
