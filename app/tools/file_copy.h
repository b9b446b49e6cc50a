#pragma once

#include <QString>

// Copies a file byte for byte over the target, which is replaced at once (a failed copy leaves
// the old target). Raises FileSystemError.
void copyFileReplacing(const QString &source, const QString &target);
