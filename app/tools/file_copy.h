#pragma once

#include <QCoroTask>
#include <QString>

// Copies a file byte for byte over the target, which is replaced at once (a failed copy leaves
// the old target). Raises FileSystemError.
void copyFileReplacing(const QString &source, const QString &target);

// The same for files that may be large (videos): the event loop gets turns between chunks.
QCoro::Task<> copyFileReplacingInTurns(QString source, QString target);
